#pragma once

#include "common/language.h"
#include "web/diskhelper.h"
#include "web/urllauncher.h"
#include "web/webprofile.h"

#include <QApplication>
#include <QTest>
#include <QWebEngineProfile>

// QTEST_MAIN, with the web engine prepared as the program does it: the same function, at the
// same point (after the application object, before the first page); a bare view gets the
// profile the main window configures before it shows a page.
#define LINDAVO_TEST_MAIN(TestClass)                                                               \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        UrlLauncher::Fork();                                                                       \
        DiskHelper::Fork();                                                                        \
        WebProfile::RegisterScheme();                                                              \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        WebProfile::PrepareEngine();                                                               \
        Language::SetItalian();                                                                    \
        WebProfile::Configure(QWebEngineProfile::defaultProfile());                                \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
