// SPDX-License-Identifier: GPL-3.0-or-later
// The record's window for the tribunal's secretary: folders chosen one by one, every
// candidate in a table that sorts by any column, the problems listed apart, and the
// record exported to CSV and PDF or printed. The tribunal's file (chosen by the
// secretary, outside the results folders) holds the exam's particulars, edited here,
// and the tribunal's decisions on pending cases, taken and undone here. With the
// evidence server opened, the record comes from the server (the folders are compared
// with it), the decisions are kept there, and the live view of the room shows each
// workstation's state. Every dialog goes through the seams.
#pragma once

#include "core/record/record.h"
#include "core/record/tribunal_file.h"
#include "platform/seam.h"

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
    // Reads the tribunal's file at `path` (one that does not exist yet is created at the
    // first change); false, with the reason shown, when it cannot be used.
    bool setTribunalFile(const QString &path);
    const QString &tribunalPath() const { return m_tribunalPath; }
    const tribunal_file::TribunalFile &tribunal() const { return m_tribunal; }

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
    void openTribunalFile();
    bool editParticulars();
    // Settles the case of the selected row's D.N.I., or undoes its decision.
    bool settleSelected();
    bool undoSelected();

private:
    // The candidate of the table's current row, or none.
    const record::Candidate *selected() const;
    // Keeps a decision where the record's decisions live (the server, or the tribunal's
    // file, asked for when there is none yet), then shows the record settled by it.
    bool keep(const record::Decision &decision);
    bool saveTribunal();
    FileDialogRequest tribunalRequest(const QString &title) const;
    QStringList particularsLines() const;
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
    QString m_tribunalPath;
    tribunal_file::TribunalFile m_tribunal;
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
    QAction *m_settle = nullptr;
    QAction *m_undo = nullptr;
};
