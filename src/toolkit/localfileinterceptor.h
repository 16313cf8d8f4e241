#pragma once

#include <QWebEngineUrlRequestInterceptor>

class QWebEngineProfile;

// Keeps a local page from reading other local files: its scripts get no file URL, and only
// web pages load into its frames, objects and embeds. Images, style sheets, scripts and fonts
// still load, and the page chosen in the main frame always does.
class LocalFileInterceptor : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    // Puts one interceptor on the profile, owned by it; a second call does nothing.
    static void InstallOn(QWebEngineProfile *profile);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    explicit LocalFileInterceptor(QObject *parent) : QWebEngineUrlRequestInterceptor(parent) {}
};
