// SPDX-License-Identifier: GPL-3.0-or-later
#include <QTest>

// Holds the text tests, run by the main function below.
class TstTexts : public QObject
{
    Q_OBJECT
};

// QTEST_MAIN supplies main(), which builds the application object and runs the class's test slots.
QTEST_MAIN(TstTexts)
#include "tst_texts.moc"
