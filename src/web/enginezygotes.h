#pragma once

#include <QList>

#include <sys/types.h>

// The engine starts every renderer from its zygotes, processes of its own below this one. Once
// one of them is gone the engine starts no renderer any more, and tells nothing of it: a load
// that needs a new renderer simply never starts.
namespace EngineZygotes {

// The engine's zygotes now running.
QList<pid_t> Running();

// Whether one of these zygotes has ended since.
bool AnyGone(const QList<pid_t> &zygotes);

} // namespace EngineZygotes
