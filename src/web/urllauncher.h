#pragma once

class QUrl;

// Opens http and https addresses in the user's browser from a small process of its own, made
// before the network filter and before the environment is changed for the web engine, so
// that what it starts inherits neither. QDesktopServices::openUrl hands it those two schemes.
namespace UrlLauncher {

// Call once, before NetworkFilter::Install() and before the environment is changed.
void Start();

// Whether the address is one the launcher opens: http or https.
bool IsWebAddress(const QUrl &url);

// Hands the address to the launcher, which runs "xdg-open ADDRESS" (no shell).
bool Open(const QUrl &url);

} // namespace UrlLauncher
