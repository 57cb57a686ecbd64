// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTest>

// Holds the engine tests, run by the main function below.
class TstEngine : public QObject
{
    Q_OBJECT
};

// QTEST_MAIN supplies main(), which builds the application object and runs the class's test slots.
QTEST_MAIN(TstEngine)
#include "tst_engine.moc"
