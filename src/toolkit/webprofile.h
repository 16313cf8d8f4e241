#pragma once

class QWebEngineProfile;

// The rules every page of the program lives by, set once on the profile its views use.
namespace WebProfile {

// Call once, after the application object exists and before the first view is made.
void Configure(QWebEngineProfile *profile);

} // namespace WebProfile
