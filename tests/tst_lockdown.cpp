// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTest>

// Holds the lockdown tests, run by the main function below.
class TstLockdown : public QObject
{
    Q_OBJECT
};

// QTEST_MAIN supplies main(), which builds the application object and runs the class's test slots.
QTEST_MAIN(TstLockdown)
#include "tst_lockdown.moc"
