// SPDX-License-Identifier: GPL-3.0-or-later
// The identification, the buttons and the limits of a test.
#include "widgets/start_form.h"

#include "widgets/accessible.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Gives the label an object name as well as its text, the same way each field gets one.
QLabel *makeLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// A field of at most `digits` decimal digits; the validator belongs to the edit, so it goes when
// the edit does.
QLineEdit *makeNumberField(const char *name, int digits, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(digits);
    // The pattern allows zero digits, so the field can be emptied while typing; with `digits` 2 it
    // reads "[0-9]{0,2}", and the maximum length agrees with it.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), edit));
    edit->setAlignment(Qt::AlignRight);
    edit->setMaximumWidth(64);
    return edit;
}

// The threshold fields hold three digits. A setting that fits is shown
// as read ("050" stays "050", and the results file copies it); one that does not fit
// shows as the largest value its field holds; a text that is no whole number leaves
// the field empty, so that starting a test names the field to fill in.
QString fitToField(const QString &value, int digits)
{
    // A value fits only when it is not empty, has no more characters than the field and holds
    // nothing but the digits 0 to 9, so leading zeros survive untouched.
    const bool fits =
        !value.isEmpty() && value.size() <= digits &&
        std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (fits) {
        return value;
    }
    // Anything else is read as a whole number after trimming: with 3 digits, " 42 " becomes "42",
    // "1500" becomes "999", "-5" becomes "0" and "abc" becomes empty; a number too large for an
    // int also fails to convert and leaves the field empty.
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    if (!ok) {
        return {};
    }
    // Any width other than 2 gets the three-digit ceiling.
    const int top = digits == 2 ? 99 : 999;
    return QString::number(std::clamp(n, 0, top));
}

} // namespace

// Builds the right column as this widget itself, then takes `status` and `figures` into it.
StartForm::StartForm(QWidget *status, QWidget *figures, QWidget *parent) : QWidget(parent)
{
    QWidget *column = this;
    setObjectName(QStringLiteral("rightColumn"));
    auto *dniLabel = makeLabel("dniLabel", QStringLiteral("D.N.I.:"), column);
    m_dni = new QLineEdit(column);
    m_dni->setObjectName(QStringLiteral("dni"));
    // The D.N.I. field has a length limit but no validator, so any characters can be typed; the
    // name is limited to 80.
    m_dni->setMaxLength(20);
    auto *nameLabel = makeLabel("nameLabel", QStringLiteral("Nombre y Apellidos:"), column);
    m_name = new QLineEdit(column);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setMaxLength(80);
    dniLabel->setBuddy(m_dni);
    nameLabel->setBuddy(m_name);

    // The ampersands make Alt+I, Alt+D and Alt+C press these buttons.
    m_start = new QPushButton(QStringLiteral("&Iniciar"), column);
    m_start->setObjectName(QStringLiteral("startButton"));
    m_stop = new QPushButton(QStringLiteral("&Detener"), column);
    m_stop->setObjectName(QStringLiteral("stopButton"));
    m_adapt = new QPushButton(QStringLiteral("Adapta&ciones…"), column);
    m_adapt->setObjectName(QStringLiteral("adaptationButton"));
    m_adaptation = new QLabel(column);
    m_adaptation->setObjectName(QStringLiteral("adaptation"));
    m_adaptation->setWordWrap(true);
    // Stays hidden until showAdaptation is given some text.
    m_adaptation->setVisible(false);

    auto *timeFrame = new QGroupBox(QStringLiteral("Tiempo"), column);
    timeFrame->setObjectName(QStringLiteral("timeFrame"));
    // Minutes take two digits; accuracy and the three thresholds take three.
    m_time = makeNumberField("timeLimit", 2, timeFrame);
    auto *timeFrameLayout = new QHBoxLayout(timeFrame);
    timeFrameLayout->addWidget(makeLabel("minutesLabel", QStringLiteral("Minutos:"), timeFrame));
    timeFrameLayout->addWidget(m_time);

    auto *accuracyFrame = new QGroupBox(QStringLiteral("Exactitud"), column);
    accuracyFrame->setObjectName(QStringLiteral("accuracyFrame"));
    m_accuracy = makeNumberField("accuracyToPass", 3, accuracyFrame);
    auto *accuracyFrameLayout = new QHBoxLayout(accuracyFrame);
    accuracyFrameLayout->addWidget(makeLabel(
        "accuracyLabel", QStringLiteral("Porcentaje mínimo de exactitud:"), accuracyFrame));
    accuracyFrameLayout->addWidget(m_accuracy);

    auto *rangesFrame = new QGroupBox(
        QStringLiteral("Intervalos de tecleaduras exactas para el cálculo de la nota"), column);
    rangesFrame->setObjectName(QStringLiteral("rangesFrame"));
    m_minimumToScore = makeNumberField("minimumToScore", 3, rangesFrame);
    m_minimumToPass = makeNumberField("minimumToPass", 3, rangesFrame);
    m_maximum = makeNumberField("maximum", 3, rangesFrame);
    auto *rangesGrid = new QGridLayout(rangesFrame);
    // Each caption's object name is its field's name plus "Label", for example
    // "minimumToScoreLabel".
    const std::pair<QString, QLineEdit *> ranges[] = {
        {QStringLiteral("Mínimo para puntuar:"), m_minimumToScore},
        {QStringLiteral("Aprobado:"), m_minimumToPass},
        {QStringLiteral("Nota Máxima:"), m_maximum},
    };
    for (int row = 0; row < int(std::size(ranges)); ++row) {
        auto *caption = new QLabel(ranges[row].first, rangesFrame);
        caption->setObjectName(ranges[row].second->objectName() + QStringLiteral("Label"));
        rangesGrid->addWidget(caption, row, 0);
        rangesGrid->addWidget(ranges[row].second, row, 1);
    }

    auto *identityGrid = new QGridLayout;
    identityGrid->addWidget(dniLabel, 0, 0);
    identityGrid->addWidget(m_dni, 0, 1);
    identityGrid->addWidget(nameLabel, 1, 0);
    identityGrid->addWidget(m_name, 1, 1);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_start);
    buttonRow->addWidget(m_stop);
    buttonRow->addWidget(m_adapt);
    auto *limitsRow = new QHBoxLayout;
    limitsRow->addWidget(timeFrame);
    limitsRow->addWidget(accuracyFrame);

    auto *rightLayout = new QVBoxLayout(column);
    rightLayout->addLayout(identityGrid);
    rightLayout->addLayout(buttonRow);
    rightLayout->addWidget(m_adaptation);
    // Reparenting before adding puts both widgets under the column, which then owns them.
    status->setParent(column);
    rightLayout->addWidget(status);
    rightLayout->addLayout(limitsRow);
    rightLayout->addWidget(rangesFrame);
    figures->setParent(column);
    rightLayout->addWidget(figures);
    rightLayout->addStretch();
    // The column keeps one width whatever its contents.
    column->setFixedWidth(430);

    using accessible::describe;
    describe(m_dni, QStringLiteral("D.N.I."),
             QStringLiteral("Documento nacional de identidad del candidato, al menos 7 "
                            "caracteres"));
    describe(m_name, QStringLiteral("Nombre y apellidos"),
             QStringLiteral("Nombre y apellidos del candidato"));
    describe(m_start, QStringLiteral("Iniciar"),
             QStringLiteral("Prepara la prueba: empieza con la primera tecla"));
    describe(m_stop, QStringLiteral("Detener"), QStringLiteral("Termina la prueba ahora"));
    describe(m_adapt, QStringLiteral("Adaptaciones"),
             QStringLiteral("Prórroga de tiempo, texto mayor y alto contraste concedidos por el "
                            "tribunal"));
    // No name is given here; showAdaptation sets the accessible name to whatever the label shows.
    describe(m_adaptation, QString(), QStringLiteral("Adaptación concedida"));
    describe(m_time, QStringLiteral("Tiempo máximo en minutos"),
             QStringLiteral("Duración de la prueba"));
    describe(m_accuracy, QStringLiteral("Porcentaje mínimo de exactitud"),
             QStringLiteral("Exactitud que hay que alcanzar para aprobar"));
    describe(m_minimumToScore, QStringLiteral("Mínimo para puntuar"),
             QStringLiteral("Tecleaduras exactas por minuto a partir de las que se puntúa"));
    describe(m_minimumToPass, QStringLiteral("Aprobado"),
             QStringLiteral("Tecleaduras exactas por minuto para aprobar"));
    describe(m_maximum, QStringLiteral("Nota máxima"),
             QStringLiteral("Tecleaduras exactas por minuto que dan la nota máxima"));
    // The filter is installed on the D.N.I. field alone; eventFilter handles Enter there.
    m_dni->installEventFilter(this);
}

void StartForm::showAdaptation(const QString &text)
{
    // "200 %" never broken over two lines.
    QString shown = text;
    shown.replace(QStringLiteral(" %"), QStringLiteral("\u00a0%"));
    // Empty text clears and hides the label; otherwise it reads "Adaptación: " plus the text, and
    // screen readers are given the same words.
    m_adaptation->setText(shown.isEmpty() ? QString() : QStringLiteral("Adaptación: ") + shown);
    m_adaptation->setVisible(!text.isEmpty());
    m_adaptation->setAccessibleName(m_adaptation->text());
}

QString StartForm::dni() const
{
    return m_dni->text();
}

QString StartForm::name() const
{
    return m_name->text();
}

void StartForm::showLimits(const ExamSettings &settings)
{
    // The settings' time is a number already (read once, with the settings): written
    // with two digits, 5 as 05, and a time the field cannot hold as the nearest it can.
    m_time->setText(
        QStringLiteral("%1").arg(std::clamp<int>(settings.time, 0, 99), 2, 10, QLatin1Char('0')));
    // The thresholds and accuracy are kept as text in the settings, so fitToField decides what
    // each field shows.
    m_minimumToScore->setText(fitToField(settings.minimumToScore, 3));
    m_minimumToPass->setText(fitToField(settings.minimumToPass, 3));
    m_maximum->setText(fitToField(settings.maximum, 3));
    m_accuracy->setText(fitToField(settings.accuracyToPass, 3));
}

void StartForm::fillStartInputs(ExamSession::StartInputs &in) const
{
    // The texts are copied exactly as they stand; nothing is checked here.
    in.dni = m_dni->text();
    in.name = m_name->text();
    in.time = m_time->text();
    in.minimumToScore = m_minimumToScore->text();
    in.minimumToPass = m_minimumToPass->text();
    in.maximum = m_maximum->text();
    in.accuracyToPass = m_accuracy->text();
}

journal::FieldTexts StartForm::limitTexts() const
{
    // The order is time, minimum to score, minimum to pass, maximum, then accuracy, and it must
    // match the order of journal::FieldTexts' members.
    return {m_time->text(), m_minimumToScore->text(), m_minimumToPass->text(), m_maximum->text(),
            m_accuracy->text()};
}

void StartForm::setLimitsEnabled(bool enabled)
{
    // Only the limits change; the D.N.I. and name fields keep their state.
    for (QLineEdit *field : {m_time, m_minimumToScore, m_minimumToPass, m_maximum, m_accuracy}) {
        field->setEnabled(enabled);
    }
}

QList<QWidget *> StartForm::fields() const
{
    // Accuracy comes right after time here, unlike in limitTexts.
    return {m_dni, m_name, m_time, m_accuracy, m_minimumToScore, m_minimumToPass, m_maximum};
}

QWidget *StartForm::fieldOf(StartField field) const
{
    // The array is indexed by the enumerator's numeric value, so its order must follow StartField:
    // slot 0 is StartField::None and yields null.
    QWidget *const byField[] = {nullptr,          m_dni,           m_name,    m_time,
                                m_minimumToScore, m_minimumToPass, m_maximum, m_accuracy};
    return byField[static_cast<int>(field)];
}

// Enter in the D.N.I. field goes on to the name.
bool StartForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses in the D.N.I. field are caught.
    if (watched == m_dni && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return and Enter are consumed even when the name field is disabled or hidden, so they
        // never reach the D.N.I. field itself; focus moves only to a usable name field.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (m_name->isEnabled() && m_name->isVisible()) {
                m_name->setFocus(Qt::OtherFocusReason);
            }
            return true;
        }
    }
    // Every other event gets the base class's handling.
    return QWidget::eventFilter(watched, event);
}
