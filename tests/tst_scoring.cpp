// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTest>

// Holds the scoring tests, run by the main function below.
class TstScoring : public QObject
{
    Q_OBJECT
};

// QTEST_MAIN supplies main(), which builds the application object and runs the class's test slots.
QTEST_MAIN(TstScoring)
#include "tst_scoring.moc"
