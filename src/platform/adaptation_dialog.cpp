// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/adaptation_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Gives a control the name a screen reader announces and a longer description read after it, so
// each input is identified by more than its visible label.
void describe(QWidget *w, const QString &name, const QString &description)
{
    w->setAccessibleName(name);
    w->setAccessibleDescription(description);
}

} // namespace

AdaptationDialog::AdaptationDialog(const QString &who, const Adaptation &current, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Adaptaciones del candidato"));
    setObjectName(QStringLiteral("adaptationDialog"));

    // An empty `who` means training and gets the practice wording; otherwise the candidate's name
    // is put in place of %1 in the exam board's wording.
    auto *intro = new QLabel(
        who.isEmpty()
            ? QStringLiteral("Adaptaciones para practicar: más tiempo, texto mayor o alto "
                             "contraste.")
            : QStringLiteral("Adaptaciones que el tribunal concede a %1, para esta prueba. El "
                             "texto y las reglas no cambian: solo el tiempo máximo crece.")
                  .arg(who),
        this);
    intro->setWordWrap(true);

    m_extra = new QSpinBox(this);
    m_extra->setObjectName(QStringLiteral("extraTime"));
    describe(m_extra, QStringLiteral("Prórroga de tiempo"),
             QStringLiteral("Tiempo que se añade al tiempo máximo de la prueba"));
    m_unit = new QComboBox(this);
    m_unit->setObjectName(QStringLiteral("extraTimeUnit"));
    // Index 0 is minutes and index 1 is a percentage; showUnit, the constructor and adaptation()
    // all test for index 1, so this order must stay.
    m_unit->addItems({QStringLiteral("minutos"), QStringLiteral("% del tiempo")});
    describe(m_unit, QStringLiteral("Unidad de la prórroga"),
             QStringLiteral("Minutos, o porcentaje del tiempo máximo, como diga la resolución"));
    auto *extraRow = new QHBoxLayout;
    extraRow->addWidget(m_extra);
    extraRow->addWidget(m_unit);

    m_scale = new QSpinBox(this);
    m_scale->setObjectName(QStringLiteral("textScale"));
    // The spin box clamps whatever is typed to these bounds, and a step of 10 makes the arrow keys
    // go 100, 110, 120 and so on.
    m_scale->setRange(adaptation::kMinTextScale, adaptation::kMaxTextScale);
    m_scale->setSingleStep(10);
    m_scale->setSuffix(QStringLiteral(" %"));
    describe(m_scale, QStringLiteral("Tamaño del texto"),
             QStringLiteral("Tamaño del texto del examen y de lo escrito, del 100 al 200 %"));

    m_contrast = new QCheckBox(QStringLiteral("&Alto contraste"), this);
    m_contrast->setObjectName(QStringLiteral("highContrast"));
    describe(m_contrast, QStringLiteral("Alto contraste"),
             QStringLiteral("Texto blanco sobre fondo negro; lo escrito, en amarillo y "
                            "subrayado"));

    auto *form = new QFormLayout;
    // The & makes Alt+P the shortcut, and the buddy sends focus to the amount box; the same holds
    // for Alt+T below and Alt+A on the check box.
    auto *extraLabel = new QLabel(QStringLiteral("&Prórroga de tiempo:"), this);
    extraLabel->setBuddy(m_extra);
    form->addRow(extraLabel, extraRow);
    auto *scaleLabel = new QLabel(QStringLiteral("&Tamaño del texto:"), this);
    scaleLabel->setBuddy(m_scale);
    form->addRow(scaleLabel, m_scale);
    // An empty label puts the check box in the field column, aligned under the two boxes above it.
    form->addRow(QString(), m_contrast);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The texts are set here instead of being left to the standard button names.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    describe(buttons->button(QDialogButtonBox::Ok), QStringLiteral("Aceptar"),
             QStringLiteral("Concede estas adaptaciones"));
    describe(buttons->button(QDialogButtonBox::Cancel), QStringLiteral("Cancelar"),
             QStringLiteral("Deja las adaptaciones como estaban"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // Percent is shown only when extraPercent is above zero, so an adaptation with no extra time
    // opens in minutes. The unit and range are set before setValue because the spin box clamps the
    // value to its current range: a percentage above the minutes maximum would otherwise be cut
    // down.
    const bool percent = current.extraPercent > 0;
    m_unit->setCurrentIndex(percent ? 1 : 0);
    showUnit();
    m_extra->setValue(percent ? current.extraPercent : current.extraMinutes);
    m_scale->setValue(current.textScale);
    m_contrast->setChecked(current.highContrast);
    // Connected only after the initial values are in place; the initial unit was already handled
    // by the explicit showUnit call above.
    connect(m_unit, &QComboBox::currentIndexChanged, this, [this] { showUnit(); });
    m_extra->setFocus();
}

// Switching units keeps the number but swaps the range, and setRange pulls the current value
// inside the new bounds if it falls outside them.
void AdaptationDialog::showUnit()
{
    const bool percent = m_unit->currentIndex() == 1;
    m_extra->setRange(0, percent ? adaptation::kMaxExtraPercent : adaptation::kMaxExtraMinutes);
    m_extra->setSuffix(percent ? QStringLiteral(" %") : QStringLiteral(" min"));
}

// Only the field for the chosen unit is filled from the amount box. The other field keeps the
// value a default-constructed Adaptation gives it, so the result never carries both minutes and a
// percentage from this box.
Adaptation AdaptationDialog::adaptation() const
{
    Adaptation a;
    const auto extra = std::int16_t(m_extra->value());
    if (m_unit->currentIndex() == 1) {
        a.extraPercent = extra;
    } else {
        a.extraMinutes = extra;
    }
    a.textScale = std::int16_t(m_scale->value());
    a.highContrast = m_contrast->isChecked();
    return a;
}
