#pragma once

class QUrl;

// Opens http and https addresses in the user's browser from a small process of its own, forked
// at the very start of the program: it holds no descriptor of the program's but its channel,
// no thread, no display connection, and it runs outside the network filter and with the
// environment the user started the program with, which is what the browser it starts inherits.
// QDesktopServices::openUrl hands it those two schemes.
namespace UrlLauncher {

// Call first in main, before anything opens a descriptor or starts a thread.
void Fork();

// Makes QDesktopServices hand http and https addresses to the launcher, and to nothing else:
// without a launcher they open nothing. Call once the application object exists.
void HandleWebAddresses();

// Whether the address is one the launcher opens: http or https.
bool IsWebAddress(const QUrl &url);

// Hands the address to the launcher, which runs "xdg-open ADDRESS" (no shell).
bool Open(const QUrl &url);

} // namespace UrlLauncher
