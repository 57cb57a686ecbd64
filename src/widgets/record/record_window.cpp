// SPDX-License-Identifier: GPL-3.0-or-later
// The record's window: each handler makes one call to the record and shows the
// answer; files are only read from the folders, and outputs never go into them.
#include "widgets/record/record_window.h"

#include "core/safe_write.h"
#include "platform/seam.h"
#include "storage/server/server_connection.h"
#include "storage/server/server_record.h"
#include "storage/server/server_room.h"
#include "widgets/record/record_dialogs.h"
#include "widgets/record/record_pages.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Lets the tribunal read candidates' results from folders, or from a server once one is set, and
// act on them. Results appear in a sortable table, with a problem list and a live room pane below.
// reload() reads the record, and fill() rebuilds every view and sets which actions are enabled.
// The tribunal file holds the particulars and decisions. Without a server, decisions are appended
// to that file and applied to the record in memory. With a server, they are sent to it and the
// record is read again. Exports pass through askOutput(), where record::checkOutput can refuse the
// chosen path. All errors are reported through error().
constexpr int kSortRole = Qt::UserRole + 1;
// Stored on column 0 only. selected() reads it back, so a selection still finds its candidate
// after the view is sorted.
constexpr int kIndexRole = Qt::UserRole + 2; // the candidate's index in the record

const QString kCaption = u"Acta de la prueba de mecanografía"_s;

// A read-only item whose sort key is kept apart from its text, so numbers sort by value rather
// than as strings.
QStandardItem *cell(const QString &text, const QVariant &sortKey, bool right)
{
    auto *item = new QStandardItem(text);
    item->setData(sortKey, kSortRole);
    item->setEditable(false);
    if (right) {
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    return item;
}

} // namespace

RecordWindow::RecordWindow(Seam &seam, RecordDialogs &dialogs, QWidget *parent)
    : QMainWindow(parent), m_seam(seam), m_dialogs(dialogs)
{
    setWindowTitle(kCaption);

    auto *bar = addToolBar(u"Acta"_s);
    bar->setMovable(false);
    bar->addAction(u"Añadir carpeta…"_s, this, &RecordWindow::addFolder);
    bar->addAction(u"Servidor de actas…"_s, this, &RecordWindow::openServer);
    QAction *clear = bar->addAction(u"Quitar carpetas"_s, this, &RecordWindow::clearFolders);
    QAction *reread = bar->addAction(u"Volver a leer"_s, this, &RecordWindow::reload);
    bar->addSeparator();
    QAction *csv = bar->addAction(u"Exportar CSV…"_s, this, &RecordWindow::exportCsv);
    QAction *pdf = bar->addAction(u"Exportar PDF…"_s, this, &RecordWindow::exportPdf);
    QAction *printing = bar->addAction(u"Imprimir…"_s, this, &RecordWindow::printRecord);
    // These actions are enabled together by fill(). The settle and undo actions are handled
    // separately there.
    m_needRecord = {clear, reread, csv, pdf, printing};
    bar->addSeparator();
    bar->addWidget(new QLabel(u" Orden del acta: "_s));
    m_order = new QComboBox;
    m_order->addItem(u"D.N.I."_s);
    m_order->addItem(u"Nota final"_s);
    bar->addWidget(m_order);
    // The tribunal's own work on a second row: its file, the particulars, the decisions.
    addToolBarBreak();
    auto *tribunal = addToolBar(u"Tribunal"_s);
    tribunal->setMovable(false);
    tribunal->addAction(u"Fichero del tribunal…"_s, this, &RecordWindow::openTribunalFile);
    tribunal->addAction(u"Datos de la prueba…"_s, this, &RecordWindow::editParticulars);
    tribunal->addSeparator();
    m_settle = tribunal->addAction(u"Resolver caso…"_s, this, &RecordWindow::settleSelected);
    m_undo = tribunal->addAction(u"Deshacer decisión"_s, this, &RecordWindow::undoSelected);

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    m_summary = new QLabel(u"Añada las carpetas de resultados de las aulas."_s);
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_summary);

    auto *splitter = new QSplitter(Qt::Vertical);
    m_model = new QStandardItemModel(this);
    m_model->setHorizontalHeaderLabels(record::headers());
    m_model->setSortRole(kSortRole);
    m_table = new QTableView;
    m_table->setModel(m_model);
    m_table->setSortingEnabled(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // A double-click settles only when the button would, so it passes the same check.
    connect(m_table, &QTableView::doubleClicked, this, [this] {
        if (m_settle->isEnabled()) {
            settleSelected();
        }
    });
    splitter->addWidget(m_table);

    auto *lower = new QWidget;
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    m_problemsTitle = new QLabel;
    m_problems = new QListWidget;
    m_problems->setWordWrap(true);
    lowerLayout->addWidget(m_problemsTitle);
    lowerLayout->addWidget(m_problems);
    splitter->addWidget(lower);

    auto *roomPane = new QWidget;
    auto *roomLayout = new QVBoxLayout(roomPane);
    roomLayout->setContentsMargins(0, 0, 0, 0);
    m_roomTitle = new QLabel(u"Sala en directo"_s);
    m_roomModel = new QStandardItemModel(this);
    m_roomModel->setHorizontalHeaderLabels({u"Puesto"_s, u"D.N.I."_s, u"Estado"_s});
    m_roomTable = new QTableView;
    m_roomTable->setObjectName(u"room"_s);
    m_roomTable->setModel(m_roomModel);
    m_roomTable->verticalHeader()->setVisible(false);
    m_roomTable->horizontalHeader()->setStretchLastSection(true);
    m_roomTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    roomLayout->addWidget(m_roomTitle);
    roomLayout->addWidget(m_roomTable);
    splitter->addWidget(roomPane);
    // Hidden until setServer() succeeds.
    roomPane->hide();
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 1);
    layout->addWidget(splitter);
    setCentralWidget(central);
    resize(1100, 700);
    // Sets the summary text and the actions' enabled state from hasSource() before the window is
    // first shown.
    fill();
}

RecordWindow::~RecordWindow() = default;

record::Order RecordWindow::order() const
{
    // Index 1 is the second item added, "Nota final". Any other index means DNI order.
    return m_order->currentIndex() == 1 ? record::Order::Grade : record::Order::Dni;
}

void RecordWindow::setFolders(const QStringList &folders)
{
    m_folders = folders;
    reload();
}

void RecordWindow::addFolder()
{
    // The dialog opens at the last folder added, or at home when there is none. An empty answer
    // means cancelled.
    const QString folder = m_dialogs.chooseFolder(
        u"Carpeta de resultados"_s, m_folders.isEmpty() ? QDir::homePath() : m_folders.back());
    if (folder.isEmpty()) {
        return;
    }
    // A cleaned path means the same folder typed with a trailing slash or a "." is not added
    // twice. The record is reread even when nothing was added.
    const QString clean = QDir::cleanPath(folder);
    if (!m_folders.contains(clean)) {
        m_folders.append(clean);
    }
    reload();
}

void RecordWindow::openServer()
{
    const std::optional<QString> conninfo = m_seam.askText(
        u"Servidor de actas"_s,
        u"Conexión con el servidor (cadena de conexión de libpq, con un rol del tribunal; la "
        "contraseña en su fichero de contraseñas):"_s,
        m_server);
    // Cancelled or blank input leaves the current server as it is. The dialog is prefilled with
    // the current connection text.
    if (conninfo && !conninfo->trimmed().isEmpty()) {
        setServer(conninfo->trimmed());
    }
}

bool RecordWindow::setServer(const QString &conninfo)
{
    // Opened into a new Room first, so a failure leaves m_room and m_server unchanged. On success,
    // the move destroys any previous Room, together with its connection to fillRoom.
    auto room = std::make_unique<server::Room>();
    if (const Outcome opened = room->open(conninfo); !opened) {
        error(u"No se puede abrir el servidor de actas. %1"_s.arg(opened.error()));
        return false;
    }
    m_server = conninfo;
    m_room = std::move(room);
    connect(m_room.get(), &server::Room::changed, this, &RecordWindow::fillRoom);
    m_roomTable->parentWidget()->show();
    fillRoom();
    reload();
    return true;
}

// Rebuilds every row on each change signal. Workstations that are silent or have ended get the
// same peach colour used for candidates who stand apart.
void RecordWindow::fillRoom()
{
    m_roomModel->removeRows(0, m_roomModel->rowCount());
    if (!m_room) {
        return;
    }
    using Phase = server::WorkstationState::Phase;
    for (const server::WorkstationState &w : m_room->workstations()) {
        QList<QStandardItem *> items{new QStandardItem(w.workstation), new QStandardItem(w.dni),
                                     new QStandardItem(w.phaseText())};
        // What needs someone to walk to the workstation stands out.
        if (w.phase == Phase::Silent || w.phase == Phase::Ended) {
            for (QStandardItem *item : items) {
                item->setBackground(QColor(255, 228, 196));
            }
        }
        m_roomModel->appendRow(items);
    }
    // The title shows the number of workstations unless the room reports a problem, in which case
    // the problem replaces it.
    m_roomTitle->setText(m_room->problem().isEmpty()
                             ? u"Sala en directo: %1 puestos"_s.arg(m_roomModel->rowCount())
                             : u"Sala en directo: %1"_s.arg(m_room->problem()));
}

void RecordWindow::clearFolders()
{
    setFolders({});
}

void RecordWindow::reload()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_server.isEmpty()) {
        // From folders, the tribunal file's decisions are applied here. A server record comes back
        // already in the form the server keeps, and no local settle is run on it.
        m_record = record::collect(m_folders, {}, m_tribunal.particulars.exam);
        record::settle(m_record, m_tribunal.decisions);
    } else {
        // A fresh connection is opened on every reload and closes when this block ends.
        server::Connection connection;
        Outcome read = connection.open(m_server);
        if (read) {
            server::ServerRecord fromServer =
                server::collect(connection, m_folders, {}, m_tribunal.particulars.exam);
            read = fromServer.outcome;
            m_record = std::move(fromServer.record);
        }
        // On any failure the record is emptied, so the views never show stale data next to the
        // error. The wait cursor is restored before the message box appears.
        if (!read) {
            m_record = {};
            QApplication::restoreOverrideCursor();
            fill();
            error(read.error());
            return;
        }
    }
    QApplication::restoreOverrideCursor();
    fill();
}

void RecordWindow::fill()
{
    // Sorting is off while rows are appended, so the view does not re-sort after every row.
    m_table->setSortingEnabled(false);
    m_model->removeRows(0, m_model->rowCount());
    for (std::size_t index = 0; index < m_record.candidates.size(); ++index) {
        const record::Candidate &c = m_record.candidates[index];
        const QStringList texts = record::row(c);
        const results_reader::Figures &f = c.figures;
        // Unranked rows after the ranked ones.
        QList<QVariant> keys = {c.rank > 0 ? c.rank : std::numeric_limits<int>::max(),
                                c.document.dni.toUpper(),
                                c.document.name.toLower(),
                                f.minutes,
                                f.hits,
                                f.errors,
                                f.exactRate,
                                f.accuracy,
                                f.speedGrade,
                                f.accuracyGrade,
                                f.finalGrade};
        // Columns beyond the eleven typed keys sort by their text.
        for (qsizetype i = keys.size(); i < texts.size(); ++i) {
            keys.append(texts.at(i));
        }
        QList<QStandardItem *> items;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            // Column 0 and columns 3 to 10 hold figures and are aligned right.
            items.append(cell(texts.at(i), keys.at(i), i == 0 || (i >= 3 && i <= 10)));
        }
        items.front()->setData(qulonglong(index), kIndexRole);
        // The first matching case wins. A candidate standing apart is shaded peach even when
        // settled. A settled Stands is green, Discarded is grey, and any other candidate is left
        // unshaded.
        const QColor shade = c.standsApart()                           ? QColor(255, 228, 196)
                             : c.settled == record::Settled::Stands    ? QColor(214, 240, 214)
                             : c.settled == record::Settled::Discarded ? QColor(225, 225, 225)
                                                                       : QColor();
        if (shade.isValid()) {
            for (QStandardItem *item : items) {
                item->setBackground(shade);
            }
        }
        m_model->appendRow(items);
    }
    m_table->setSortingEnabled(true);
    // Column 1's key is the uppercased DNI, so the table opens in DNI order.
    m_table->sortByColumn(1, Qt::AscendingOrder);
    m_table->resizeColumnsToContents();

    m_problems->clear();
    for (const record::Issue &issue : m_record.issues) {
        m_problems->addItem(issue.kindText() + u": "_s + issue.message);
    }
    m_problemsTitle->setText(u"Problemas encontrados: %1"_s.arg(m_record.issues.size()));

    if (!hasSource()) {
        m_summary->setText(u"Añada las carpetas de resultados de las aulas."_s);
    } else {
        const record::Summary s = m_record.summary();
        QStringList lines = particularsLines();
        QStringList shown;
        if (!m_server.isEmpty()) {
            shown.append(u"servidor de actas"_s);
        }
        for (const QString &folder : m_folders) {
            shown.append(QDir::toNativeSeparators(folder));
        }
        // Title, date, sources and figures go first, then the particulars lines, then the rules
        // when they differ from the default.
        lines.prepend(
            u"%1 — %2\nCarpetas: %3\nCandidatos: %4; aprobados: %5; suspensos: %6; pendientes: "
            "%7. Nota final media: %8; mediana: %9."_s.arg(
                m_record.title.isEmpty() ? u"(sin título)"_s : m_record.title,
                m_record.date.isEmpty() ? u"(sin fecha)"_s : m_record.date, shown.join(u"; "_s),
                QString::number(s.candidates), QString::number(s.passed), QString::number(s.failed),
                QString::number(s.undecided), record::number(s.mean), record::number(s.median)));
        if (!(m_record.rules == record::Rules{})) {
            lines.append(u"Reglas: "_s + m_record.rules.text());
        }
        m_summary->setText(lines.join(u'\n'));
    }
    for (QAction *action : std::as_const(m_needRecord)) {
        action->setEnabled(hasSource());
    }
    m_settle->setEnabled(hasSource());
    // Undo needs at least one decision in the record.
    m_undo->setEnabled(hasSource() && !m_record.decisions.empty());
}

// The tribunal file's path, if one is set, followed by its particulars joined on one line with ";
// ".
QStringList RecordWindow::particularsLines() const
{
    QStringList lines;
    if (!m_tribunalPath.isEmpty()) {
        lines.append(u"Fichero del tribunal: %1"_s.arg(QDir::toNativeSeparators(m_tribunalPath)));
    }
    const QStringList given = m_tribunal.particulars.lines();
    if (!given.isEmpty()) {
        lines.append(given.join(u"; "_s));
    }
    return lines;
}

// The dialog opens next to the tribunal file, or else next to the last export, or else at home.
FileDialogRequest RecordWindow::tribunalRequest(const QString &title) const
{
    FileDialogRequest request;
    request.title = title;
    request.filter = u"Ficheros del tribunal (*.tribunal);;Todos los archivos (*)"_s;
    request.defaultSuffix = u"tribunal"_s;
    const QString near = m_tribunalPath.isEmpty() ? m_lastOutput : m_tribunalPath;
    request.directory = near.isEmpty() ? QDir::homePath() : QFileInfo(near).path();
    request.fileName = u"prueba.tribunal"_s;
    return request;
}

void RecordWindow::openTribunalFile()
{
    const QString path = m_seam.getOpenFileName(
        tribunalRequest(u"Fichero del tribunal (datos de la prueba y decisiones)"_s));
    if (!path.isEmpty()) {
        setTribunalFile(path);
    }
}

bool RecordWindow::setTribunalFile(const QString &path)
{
    tribunal_file::TribunalFile file;
    const QFileInfo info(path);
    // A dangling symbolic link also goes to read(), so it is not treated as a new file. Otherwise
    // the path is new, is checked as exports are, and starts an empty tribunal file. Nothing is
    // written until the first save.
    if (info.exists() || info.isSymLink()) {
        tribunal_file::Reading read = tribunal_file::read(path, m_folders);
        if (!read.outcome) {
            error(read.outcome.error());
            return false;
        }
        file = std::move(read.file);
    } else if (const Outcome usable = record::checkOutput(path, m_folders); !usable) {
        error(usable.error());
        return false;
    }
    m_tribunalPath = path;
    const bool sameExam = file.particulars.exam == m_tribunal.particulars.exam;
    m_tribunal = std::move(file);
    // A change of exam needs a reread, because collection is filtered by the exam. Otherwise the
    // new decisions are applied in place, but only to a record that came from folders.
    if (!sameExam && hasSource()) {
        reload();
    } else {
        if (m_server.isEmpty()) {
            record::settle(m_record, m_tribunal.decisions);
        }
        fill();
    }
    return true;
}

bool RecordWindow::saveTribunal()
{
    if (m_tribunalPath.isEmpty()) {
        QString path =
            m_seam.getSaveFileName(tribunalRequest(u"Guardar el fichero del tribunal"_s));
        if (path.isEmpty()) {
            return false;
        }
        if (QFileInfo(path).suffix().isEmpty()) {
            path += u".tribunal"_s;
        }
        // The path is kept even if the write below fails, so the next save goes straight to it.
        m_tribunalPath = path;
    }
    if (const Outcome written = tribunal_file::write(m_tribunalPath, m_tribunal, m_folders);
        !written) {
        error(written.error());
        return false;
    }
    statusBar()->showMessage(
        u"Guardado el fichero del tribunal «%1»."_s.arg(QDir::toNativeSeparators(m_tribunalPath)));
    return true;
}

// The edit is saved at once. If saving fails, the previous particulars come back, so memory
// matches the file.
bool RecordWindow::editParticulars()
{
    const std::optional<tribunal_file::Particulars> edited =
        m_dialogs.editParticulars(m_tribunal.particulars);
    if (!edited) {
        return false;
    }
    const tribunal_file::Particulars before = m_tribunal.particulars;
    m_tribunal.particulars = *edited;
    if (!saveTribunal()) {
        m_tribunal.particulars = before;
        return false;
    }
    if (before.exam != edited->exam && hasSource()) {
        reload();
    } else {
        fill();
    }
    return true;
}

// With no proxy between them, the view's row is the model's row. Its stored index is checked
// against the current record, and the pointer stays valid only until the record is replaced.
const record::Candidate *RecordWindow::selected() const
{
    const QModelIndex current = m_table->currentIndex();
    if (!current.isValid()) {
        return nullptr;
    }
    const QVariant index = m_model->index(current.row(), 0).data(kIndexRole);
    return index.isValid() && index.toULongLong() < m_record.candidates.size()
               ? &m_record.candidates[index.toULongLong()]
               : nullptr;
}

bool RecordWindow::settleSelected()
{
    const record::Candidate *chosen = selected();
    // Results for which counts() is false are refused, which the message describes as earlier
    // attempts.
    if (!chosen || !chosen->counts()) {
        error(u"Elija en la tabla el resultado de un candidato (no un intento anterior)."_s);
        return false;
    }
    const QString dni = chosen->document.dni;
    std::vector<const record::Candidate *> results;
    QStringList described;
    // Gathers every counting result whose DNI matches by sameDni, in record order. The dialog's
    // index refers to this list.
    for (const record::Candidate &c : m_record.candidates) {
        if (c.counts() && results_document::sameDni(c.document.dni, dni)) {
            results.push_back(&c);
            described.append(u"«%1», nota final %2, diario: %3, %4"_s.arg(
                QDir::toNativeSeparators(c.path), c.document.finalGrade,
                record::verificationText(c), c.testTime));
        }
    }
    const std::optional<Settlement> answer = m_dialogs.settleCase(dni, described);
    if (!answer) {
        return false;
    }
    record::Decision d;
    d.dni = dni;
    d.reason = answer->reason;
    // An index inside the list makes that result stand. For example, with three results, 1 picks
    // the second. No index, or one out of range such as 3, means no result stands.
    if (answer->stands && *answer->stands >= 0 && std::size_t(*answer->stands) < results.size()) {
        d.kind = record::Decision::Kind::Stands;
        d.chosen = record::resultKey(*results[std::size_t(*answer->stands)]);
    } else {
        d.kind = record::Decision::Kind::NoneStands;
    }
    return keep(d);
}

bool RecordWindow::undoSelected()
{
    const record::Candidate *chosen = selected();
    if (!chosen || !chosen->decision) {
        error(u"Elija en la tabla un candidato con una decisión del tribunal."_s);
        return false;
    }
    // Undoing appends an Undone decision rather than removing the earlier one, so the file keeps
    // the full history.
    record::Decision d;
    d.dni = chosen->document.dni;
    d.kind = record::Decision::Kind::Undone;
    d.reason = u"Decisión deshecha"_s;
    return keep(d);
}

bool RecordWindow::keep(const record::Decision &decision)
{
    // The decision goes to the server, and the record is read again from there. No time is stamped
    // here, and nothing is written to the tribunal file.
    if (!m_server.isEmpty()) {
        server::Connection connection;
        Outcome kept = connection.open(m_server);
        if (kept) {
            kept = server::addDecision(connection, decision);
        }
        if (!kept) {
            error(kept.error());
            return false;
        }
        reload();
        return true;
    }
    record::Decision stamped = decision;
    const QDateTime now = QDateTime::currentDateTime();
    // Converting to a fixed offset makes the ISO text carry the local UTC offset with the time.
    stamped.decidedAt = now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate);
    m_tribunal.decisions.push_back(stamped);
    // If saving fails, the decision is taken back off, so the list in memory matches the file.
    if (!saveTribunal()) {
        m_tribunal.decisions.pop_back();
        return false;
    }
    record::settle(m_record, m_tribunal.decisions);
    fill();
    return true;
}

// The file name defaults to "acta." plus the suffix, and the suffix is added when the user typed
// none. A path refused by checkOutput returns empty. An accepted path is remembered for later
// dialogs, including the tribunal file's.
QString RecordWindow::askOutput(const QString &title, const QString &filter, const QString &suffix)
{
    FileDialogRequest request;
    request.title = title;
    request.filter = filter;
    request.defaultSuffix = suffix;
    request.directory = m_lastOutput.isEmpty() ? QDir::homePath() : QFileInfo(m_lastOutput).path();
    request.fileName = u"acta."_s + suffix;
    QString path = m_seam.getSaveFileName(request);
    if (path.isEmpty()) {
        return {};
    }
    if (QFileInfo(path).suffix().isEmpty()) {
        path += u'.' + suffix;
    }
    if (const Outcome usable = record::checkOutput(path, m_folders); !usable) {
        error(usable.error());
        return {};
    }
    m_lastOutput = path;
    return path;
}

// Writes through writeWhole. On failure, the message names the path and the reason.
bool RecordWindow::save(const QString &path, const QByteArray &bytes)
{
    if (const Outcome written = writeWhole(path, bytes); !written) {
        error(u"No se pudo escribir «%1»: %2."_s.arg(QDir::toNativeSeparators(path),
                                                     written.error()));
        return false;
    }
    statusBar()->showMessage(u"Guardado «%1»."_s.arg(QDir::toNativeSeparators(path)));
    return true;
}

bool RecordWindow::exportCsv()
{
    const QString path =
        askOutput(u"Exportar el acta a CSV"_s, u"Hojas de cálculo CSV (*.csv)"_s, u"csv"_s);
    if (path.isEmpty()) {
        return false;
    }
    // Exports a sorted copy in the order chosen in the toolbar. Header rows from the tribunal file
    // are added only when such a file is set.
    std::vector<record::Candidate> candidates = m_record.candidates;
    record::sort(candidates, order());
    return save(path, record::csv(candidates, m_tribunalPath.isEmpty()
                                                  ? QList<QStringList>{}
                                                  : tribunal_file::csvHeader(
                                                        m_record, m_tribunal.particulars)));
}

bool RecordWindow::exportPdf()
{
    const QString path =
        askOutput(u"Exportar el acta a PDF"_s, u"Documentos PDF (*.pdf)"_s, u"pdf"_s);
    if (path.isEmpty()) {
        return false;
    }
    return save(path, record_pages::pdf(m_record, order(), m_tribunal.particulars));
}

bool RecordWindow::printRecord()
{
    // The dialog supplies the device and runs this callback to paint on it. A cancelled print is
    // neither an error nor a success.
    const Outcome outcome = m_dialogs.printPages([this](QPagedPaintDevice &device) {
        record_pages::paint(device, m_record, order(), m_tribunal.particulars);
    });
    if (!outcome.ok() && !outcome.isCancelled()) {
        error(u"No se pudo imprimir el acta: %1"_s.arg(outcome.error()));
    }
    if (outcome.ok()) {
        statusBar()->showMessage(u"Acta enviada a la impresora."_s);
    }
    return outcome.ok();
}

// Every error is shown as a critical message under the window's caption, through the seam rather
// than a direct dialog.
void RecordWindow::error(const QString &text)
{
    MessageBoxRequest request;
    request.text = text;
    request.caption = kCaption;
    request.icon = MessageIcon::Critical;
    m_seam.showMessage(request);
}
