// SPDX-License-Identifier: GPL-3.0-or-later
// The tribunal's dialogs: plain forms whose OK button is only there when what they hold
// can be kept.
#include "widgets/record/tribunal_dialogs.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Each field's key is also its object name, and every edit re-runs check(), so the red problem
// label and the OK button follow each keystroke; the check() at the end sets both for the fields
// as they start, before anything is typed.
ParticularsDialog::ParticularsDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(u"Datos de la prueba"_s);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // These nine keys are the only names field() can find; setParticulars() and particulars() look
    // each one up and use the result without a null check, so a key renamed here must be renamed
    // there too.
    const QList<std::pair<QString, QString>> labels = {
        {u"prueba"_s, u"Título de la prueba (si las carpetas tienen varias):"_s},
        {u"convocatoria"_s, u"Convocatoria:"_s},
        {u"cuerpo"_s, u"Cuerpo:"_s},
        {u"plaza"_s, u"Plaza:"_s},
        {u"sede"_s, u"Sede:"_s},
        {u"aulas"_s, u"Aulas:"_s},
        {u"fecha"_s, u"Fecha (dd/mm/aaaa):"_s},
        {u"hora"_s, u"Hora de comienzo (hh:mm):"_s},
        {u"lugar"_s, u"Lugar de la firma:"_s}};
    for (const auto &[key, label] : labels) {
        auto *edit = new QLineEdit;
        edit->setObjectName(key);
        connect(edit, &QLineEdit::textChanged, this, &ParticularsDialog::check);
        form->addRow(label, edit);
        m_fields.append({key, edit});
    }
    field(u"fecha"_s)->setPlaceholderText(u"dd/mm/aaaa"_s);
    field(u"hora"_s)->setPlaceholderText(u"hh:mm"_s);
    layout->addLayout(form);

    layout->addWidget(new QLabel(u"Miembros del tribunal:"_s));
    m_members = new QTableWidget(0, 2);
    m_members->setHorizontalHeaderLabels({u"Cargo"_s, u"Nombre y apellidos"_s});
    m_members->horizontalHeader()->setStretchLastSection(true);
    m_members->verticalHeader()->setVisible(false);
    m_members->setColumnWidth(0, 180);
    layout->addWidget(m_members);
    auto *row = new QHBoxLayout;
    auto *add = new QPushButton(u"Añadir miembro"_s);
    auto *remove = new QPushButton(u"Quitar miembro"_s);
    connect(add, &QPushButton::clicked, this, [this] { addMember(); });
    // With no current row, currentRow() is -1 and the click removes nothing.
    connect(remove, &QPushButton::clicked, this, [this] {
        if (m_members->currentRow() >= 0) {
            m_members->removeRow(m_members->currentRow());
        }
    });
    row->addWidget(add);
    row->addWidget(remove);
    row->addStretch();
    layout->addLayout(row);

    m_problem = new QLabel;
    m_problem->setStyleSheet(u"color: #a00000"_s);
    layout->addWidget(m_problem);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &ParticularsDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &ParticularsDialog::reject);
    layout->addWidget(m_buttons);
    resize(560, 520);
    check();
}

// A linear search over the nine pairs, in the order they were added; an unknown key gives nullptr.
QLineEdit *ParticularsDialog::field(const QString &key) const
{
    for (const auto &[name, edit] : m_fields) {
        if (name == key) {
            return edit;
        }
    }
    return nullptr;
}

void ParticularsDialog::addMember(const QString &role, const QString &name)
{
    const int row = m_members->rowCount();
    m_members->insertRow(row);
    m_members->setItem(row, 0, new QTableWidgetItem(role));
    m_members->setItem(row, 1, new QTableWidgetItem(name));
}

// The table is emptied before it is refilled, so members already shown never pile up; when the
// particulars hold no member, three roles without names are offered, which particulars() leaves
// out until a name is typed.
void ParticularsDialog::setParticulars(const tribunal_file::Particulars &p)
{
    field(u"prueba"_s)->setText(p.exam);
    field(u"convocatoria"_s)->setText(p.call);
    field(u"cuerpo"_s)->setText(p.body);
    field(u"plaza"_s)->setText(p.post);
    field(u"sede"_s)->setText(p.venue);
    field(u"aulas"_s)->setText(p.rooms);
    field(u"fecha"_s)->setText(p.date);
    field(u"hora"_s)->setText(p.time);
    field(u"lugar"_s)->setText(p.place);
    m_members->setRowCount(0);
    for (const tribunal_file::Member &m : p.members) {
        addMember(m.role, m.name);
    }
    if (p.members.empty()) {
        addMember(u"Presidente/a"_s);
        addMember(u"Secretario/a"_s);
        addMember(u"Vocal"_s);
    }
}

tribunal_file::Particulars ParticularsDialog::particulars() const
{
    // Every value passes through oneLine before it goes into the particulars.
    const auto text = [this](const QString &key) {
        return tribunal_file::oneLine(field(key)->text());
    };
    tribunal_file::Particulars p;
    p.exam = text(u"prueba"_s);
    p.call = text(u"convocatoria"_s);
    p.body = text(u"cuerpo"_s);
    p.post = text(u"plaza"_s);
    p.venue = text(u"sede"_s);
    p.rooms = text(u"aulas"_s);
    p.place = text(u"lugar"_s);
    p.date = text(u"fecha"_s);
    p.time = text(u"hora"_s);
    // Rows are read in table order; a cell never filled has no item and reads as empty, so a row
    // added but left without a name is dropped.
    for (int row = 0; row < m_members->rowCount(); ++row) {
        const auto cell = [&](int column) {
            const QTableWidgetItem *item = m_members->item(row, column);
            return item ? tribunal_file::oneLine(item->text()) : QString();
        };
        // A role without a name is the form's suggestion, not a member.
        if (!cell(1).isEmpty()) {
            p.members.push_back({cell(0).remove(u'|'), cell(1)});
        }
    }
    return p;
}

// The date is checked before the time, and the time only when the date passes, so at most one
// reason is shown; its first letter is raised to a capital and a full stop is added.
QString ParticularsDialog::problem() const
{
    const tribunal_file::Particulars p = particulars();
    Outcome valid = tribunal_file::checkDate(p.date);
    if (valid) {
        valid = tribunal_file::checkTime(p.time);
    }
    if (valid) {
        return {};
    }
    QString why = valid.error();
    why[0] = why[0].toUpper();
    return why + u'.';
}

void ParticularsDialog::check()
{
    const QString why = problem();
    m_problem->setText(why);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(why.isEmpty());
}

// Overridden so that Enter, or a call made without the button, still cannot accept a mistyped date
// or time.
void ParticularsDialog::accept()
{
    if (problem().isEmpty()) {
        QDialog::accept();
    }
}

// m_results holds the number of results; the buttons take ids 0 to m_results, and the last one
// stands for no result. With two results, ids 0 and 1 choose a result and id 2 chooses none.
SettleDialog::SettleDialog(const QString &dni, const QStringList &results, QWidget *parent)
    : QDialog(parent), m_results(int(results.size()))
{
    setWindowTitle(u"Resolver el caso pendiente"_s);
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(
        u"El D.N.I. %1 está pendiente. Elija qué resultado vale, o ninguno, y escriba el "
        "motivo. Los ficheros de resultados no se cambian: la decisión se guarda aparte y se "
        "puede deshacer."_s.arg(dni));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    m_choices = new QButtonGroup(this);
    // The loop uses <= so that one more button is made for the no-result choice.
    for (int i = 0; i <= m_results; ++i) {
        auto *choice = new QRadioButton(i < m_results ? u"Vale: %1"_s.arg(results.at(i))
                                                      : u"No vale ningún resultado"_s);
        m_choices->addButton(choice, i);
        layout->addWidget(choice);
    }
    connect(m_choices, &QButtonGroup::idClicked, this, &SettleDialog::check);
    layout->addWidget(new QLabel(u"Motivo (obligatorio):"_s));
    m_reason = new QPlainTextEdit;
    m_reason->setObjectName(u"motivo"_s);
    connect(m_reason, &QPlainTextEdit::textChanged, this, &SettleDialog::check);
    layout->addWidget(m_reason);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The OK button is guarded again here, as in ParticularsDialog::accept, so an accept signal
    // alone cannot pass an incomplete choice.
    connect(m_buttons, &QDialogButtonBox::accepted, this, [this] {
        if (acceptable()) {
            accept();
        }
    });
    connect(m_buttons, &QDialogButtonBox::rejected, this, &SettleDialog::reject);
    layout->addWidget(m_buttons);
    resize(620, 360);
    check();
}

// An index with no button checks nothing; check() runs anyway so the OK button matches the group's
// state.
void SettleDialog::choose(int index)
{
    if (QAbstractButton *button = m_choices->button(index)) {
        button->setChecked(true);
    }
    check();
}

// Setting the text emits textChanged, and the connection made in the constructor re-runs check().
void SettleDialog::setReason(const QString &reason)
{
    m_reason->setPlainText(reason);
}

// checkedId() is -1 while no button is checked; the reason counts only if something is left after
// oneLine.
bool SettleDialog::acceptable() const
{
    return m_choices->checkedId() >= 0 &&
           !tribunal_file::oneLine(m_reason->toPlainText()).isEmpty();
}

// Only ids below m_results set stands, so the no-result button, with id m_results, leaves stands
// at its default. With two results, id 1 gives stands 1 and id 2 leaves it unset.
Settlement SettleDialog::settlement() const
{
    Settlement s;
    const int id = m_choices->checkedId();
    if (id >= 0 && id < m_results) {
        s.stands = id;
    }
    s.reason = tribunal_file::oneLine(m_reason->toPlainText());
    return s;
}

// Keeps the OK button enabled exactly when acceptable() holds.
void SettleDialog::check()
{
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(acceptable());
}
