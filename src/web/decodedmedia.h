#pragma once

#include <QStringList>

class QWebEngineProfile;

// No page reads the pixels or samples that the engine decodes from a file: the responses of the
// program's scheme never count as cross-origin, so none of the engine's ways of handing decoded
// media to a script would refuse them.
namespace DecodedMedia {

// The engine's features that hand decoded media to a page, where the engine has a switch for
// them: for --disable-blink-features. A name one engine does not know, it ignores.
QStringList BlinkFeaturesOff();

// Whether those switches take WebCodecs (VideoFrame, ImageDecoder, AudioData, the codecs) and the
// track processors from every window and worker: Qt 6.4's engine knows them; 6.8's, and so any
// engine after 6.4, is taken not to.
bool SwitchesTakeCodecs();

// What has no switch is taken from every document the page makes, in every frame, before any
// of the page's own scripts runs.
void InstallOn(QWebEngineProfile *profile);

} // namespace DecodedMedia
