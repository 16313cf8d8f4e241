#include "toolkit/webprofile.h"

#include "toolkit/localfileinterceptor.h"
#include "toolkit/webpage.h"

#include <QWebEngineProfile>

namespace WebProfile {

void Configure(QWebEngineProfile *profile)
{
    // A page from the disk may come from anywhere: keep it from reading other local files.
    LocalFileInterceptor::InstallOn(profile);
    WebPage::SpeakItalian(profile);
}

} // namespace WebProfile
