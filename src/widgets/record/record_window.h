// SPDX-License-Identifier: GPL-3.0-or-later
// The record's window for the tribunal's secretary: folders chosen one by one, every
// candidate in a table that sorts by any column, the problems listed apart, and the
// record exported to CSV and PDF or printed. With the evidence server opened, the
// record comes from the server (the folders are compared with it) and the live view of
// the room shows each workstation's state. Every dialog goes through the seams.
#pragma once

#include "core/record/record.h"

#include <QMainWindow>
#include <QStringList>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QStandardItemModel;
class QTableView;
class RecordDialogs;
class Seam;
namespace server {
class Room;
}

class RecordWindow : public QMainWindow
{
    Q_OBJECT

public:
    RecordWindow(Seam &seam, RecordDialogs &dialogs, QWidget *parent = nullptr);
    ~RecordWindow() override;

    // Reads the folders again and shows what they hold.
    void setFolders(const QStringList &folders);
    // Reads the record from the evidence server (a libpq connection string for a
    // tribunal's role) and follows the room live; false when it cannot be reached.
    bool setServer(const QString &conninfo);
    QTableView *room() const { return m_roomTable; }
    const QStringList &folders() const { return m_folders; }
    const record::Record &currentRecord() const { return m_record; }
    record::Order order() const;

    QTableView *table() const { return m_table; }
    QListWidget *problems() const { return m_problems; }
    QLabel *summary() const { return m_summary; }
    QComboBox *orderBox() const { return m_order; }

    void addFolder();
    void openServer();
    void clearFolders();
    bool exportCsv();
    bool exportPdf();
    bool printRecord();

private:
    void reload();
    void fill();
    // Asks where to write; empty when cancelled or refused.
    QString askOutput(const QString &title, const QString &filter, const QString &suffix);
    bool save(const QString &path, const QByteArray &bytes);
    void error(const QString &text);
    void fillRoom();
    bool hasSource() const { return !m_folders.isEmpty() || !m_server.isEmpty(); }

    Seam &m_seam;
    RecordDialogs &m_dialogs;
    QStringList m_folders;
    record::Record m_record;
    QString m_lastOutput;
    QString m_server;
    std::unique_ptr<server::Room> m_room;

    QTableView *m_table = nullptr;
    QStandardItemModel *m_model = nullptr;
    QListWidget *m_problems = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_problemsTitle = nullptr;
    QComboBox *m_order = nullptr;
    QTableView *m_roomTable = nullptr;
    QStandardItemModel *m_roomModel = nullptr;
    QLabel *m_roomTitle = nullptr;
    QList<QAction *> m_needRecord;
};
