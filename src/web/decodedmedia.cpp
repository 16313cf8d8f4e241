#include "web/decodedmedia.h"

#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace {

const QString ScriptName = QStringLiteral("lindavo-decoded-media");

// Runs first in every document: the interfaces and methods that give a script the frames or
// samples of an image, a video, a sound or a stream are taken from its window. A frame made by
// a script (an empty one, or written with document.write) has a window of the page's own before
// the engine runs this in it: each window takes them from its frames as they come, at once for a
// script's insertions, before the next script for the parser's. A dedicated worker still has the
// engine's codecs, but nothing of a file reaches it: a bitmap made here is drawn once through a
// canvas, which no page may read back, so that no VideoFrame takes it and it cannot be posted.
const char *const Script = R"(
(() => {
    'use strict';
    const names = ['VideoFrame', 'VideoDecoder', 'VideoEncoder', 'AudioData', 'AudioDecoder',
                   'AudioEncoder', 'ImageDecoder', 'ImageTrack', 'ImageTrackList',
                   'EncodedVideoChunk', 'EncodedAudioChunk', 'MediaStreamTrackProcessor',
                   'MediaStreamTrackGenerator', 'VideoTrackGenerator', 'MediaRecorder',
                   'ImageCapture', 'MediaElementAudioSourceNode', 'MediaStreamAudioSourceNode',
                   'MediaStreamTrackAudioSourceNode'];
    const methods = [['HTMLMediaElement', ['captureStream']],
                     ['AudioContext', ['createMediaElementSource', 'createMediaStreamSource',
                                       'createMediaStreamTrackSource']]];
    const apply = Reflect.apply;
    const mark = Symbol('locked');

    const taintBitmaps = (w) => {
        const made = w.createImageBitmap;
        const Canvas = w.OffscreenCanvas;
        if (typeof made !== 'function' || typeof Canvas !== 'function') {
            delete w.createImageBitmap;
            return;
        }
        const transfer = Canvas.prototype.transferToImageBitmap;
        const context = Canvas.prototype.getContext;
        const drawImage = w.OffscreenCanvasRenderingContext2D.prototype.drawImage;
        const close = w.ImageBitmap.prototype.close;
        const size = (name) => Object.getOwnPropertyDescriptor(w.ImageBitmap.prototype, name).get;
        const width = size('width');
        const height = size('height');
        w.createImageBitmap = {
            createImageBitmap(...sources) {
                return apply(made, this, sources).then((bitmap) => {
                    const canvas = new Canvas(apply(width, bitmap, []), apply(height, bitmap, []));
                    apply(drawImage, apply(context, canvas, ['2d']), [bitmap, 0, 0]);
                    apply(close, bitmap, []);
                    return apply(transfer, canvas, []);
                });
            }
        }.createImageBitmap;
    };

    const lock = (w) => {
        try {
            if (Object.prototype.hasOwnProperty.call(w, mark))
                return;
            Object.defineProperty(w, mark, {value: true});
        } catch (e) {
            return; // another origin's window, which locks itself
        }
        for (const name of names)
            delete w[name];
        for (const [owner, members] of methods) {
            const prototype = w[owner] && w[owner].prototype;
            for (const member of prototype ? members : [])
                delete prototype[member];
        }
        taintBitmaps(w);
        const count = Object.getOwnPropertyDescriptor(w, 'length').get;
        const frames = () => {
            for (let i = 0, n = apply(count, w, []); i < n; ++i)
                lock(w[i]);
        };
        w.addEventListener('DOMNodeInserted', frames, true);
        new w.MutationObserver(frames).observe(w.document, {childList: true, subtree: true});
        const prototype = w.Document.prototype;
        for (const name of ['write', 'writeln']) {
            const write = prototype[name];
            prototype[name] = {
                [name](...text) {
                    try {
                        return apply(write, this, text);
                    } finally {
                        frames();
                    }
                }
            }[name];
        }
    };
    lock(globalThis);
})();
)";

} // namespace

namespace DecodedMedia {

QStringList BlinkFeaturesOff()
{
    return {QStringLiteral("MediaStreamInsertableStreams"),
            QStringLiteral("MediaStreamTrackTransfer")};
}

void InstallOn(QWebEngineProfile *profile)
{
    QWebEngineScript script;
    script.setName(ScriptName);
    script.setSourceCode(QString::fromUtf8(Script));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    profile->scripts()->insert(script);
}

} // namespace DecodedMedia
