#pragma once

#include <QApplication>

#include <memory>

// The one start-up of the program, of every test program and of every benchmark program: the
// steps that must come before the application object, the object itself, and the steps that
// must come after it, in the one order that works.
namespace Engine {

// Forks the launcher (first, so that it holds nothing the program opens later) and the disk
// helper, registers the
// program's scheme and the settings Qt and the web engine read only before the application
// object; makes that object; then sets the language (which the engine takes when it starts)
// and prepares the engine: its switches, the launcher for web addresses and the network
// filter. None when the network cannot be shut to pages: the program must not start then.
// The engine itself starts later, with the first profile or view.
std::unique_ptr<QApplication> Start(int &argc, char **argv);

} // namespace Engine
