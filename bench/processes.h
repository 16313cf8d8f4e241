#pragma once

#include <QProcessEnvironment>
#include <QString>

// One cold start of a bench start program, timed from just before the process is spawned.
struct StartRun
{
    bool ok = false;
    double paintedMs = 0; // main window painted; 0 when the program does not report it
    double loadedMs = 0;  // first page loaded
    double pssMb = 0;     // the whole process tree, once the first page is in
    double scriptMs = 0;  // what a page that times its own script reports; 0 for others
    QString error;
};

// Runs a program that prints "painted <ns>" and "loaded <ns> <0|1>" on the monotonic clock,
// before "loaded" perhaps "script <ms>", and then waits for a line on its standard input before it
// quits.
StartRun RunStartProgram(const QString &program, const QString &page,
                         const QProcessEnvironment &environment);

// Runs Chromium headless on the page to the end; answers the whole process's time, or a
// negative number when it failed.
double RunChromiumHeadless(const QString &chromium, const QString &page,
                           const QString &profileFolder);

// Proportional set size of a process and all its descendants, in MB.
double TreePssMb(long long pid);
