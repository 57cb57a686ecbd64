// SPDX-License-Identifier: GPL-3.0-or-later
// The box in which the administrator (exam mode) or the candidate (training) sets an
// adaptation: extra time in minutes or as a share of the limit, the text's size and
// the high-contrast scheme. Every control is named for screen readers and reached
// from the keyboard.
#pragma once

#include "core/adaptation.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

class AdaptationDialog : public QDialog
{
    Q_OBJECT

public:
    // `who` names the candidate it is for ("D.N.I. 12345678Z, Ana Pérez"); empty in
    // training.
    AdaptationDialog(const QString &who, const Adaptation &current, QWidget *parent = nullptr);

    Adaptation adaptation() const;

private:
    void showUnit();

    QSpinBox *m_extra = nullptr;
    QComboBox *m_unit = nullptr;
    QSpinBox *m_scale = nullptr;
    QCheckBox *m_contrast = nullptr;
};
