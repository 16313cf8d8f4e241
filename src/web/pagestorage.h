#pragma once

class QWebEngineProfile;

// Every document of a profile gets `localStorage`, `sessionStorage` and `document.cookie` of
// its own, in memory: a local page is an origin of its own, for which the engine's own throw.
// What a document stores lives as long as the document and is seen by nothing else, neither
// another page nor a frame nor the same page loaded again; nothing of it reaches the disk.
namespace PageStorage {

// The profile that owns its rules calls this once.
void InstallOn(QWebEngineProfile *profile);

} // namespace PageStorage
