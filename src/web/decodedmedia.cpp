/*
 * Keeps decoded media out of page scripts in two ways: a list of engine features to switch off,
 * and a script, put on a profile, that changes each window it runs in. The script removes
 * constructors and prototype methods from the window, then wraps the calls that insert, address or
 * reach frames, so that a new frame's window goes through the same lock function. It marks a
 * window once locked, so that one run does not wrap it twice. SwitchesTakeCodecs ties the two ways
 * together: its answer is written into the script and decides whether that deals with the codecs
 * and bitmaps as well.
 */
#include "web/decodedmedia.h"

#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <QVersionNumber>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace {

// The label the script carries in the profile's collection, by which it can be looked up there
// again. The page's side does not depend on it: the script marks windows with a Symbol of its own,
// not with this name.
const QString ScriptName = QStringLiteral("lindavo-decoded-media");

// Runs first in every document: what gives a script the frames or samples of an image, a video,
// a sound or a stream, and that no switch of the engine removes (a media element's stream, the
// recorder, frame capture, Web Audio's sources from an element or a stream; where the engine's
// switches leave them, WebCodecs and the track processors too), is taken from its window. A frame
// a page makes has a window of the page's own before the engine runs this in it, so each window
// takes them from its frames too: as a script inserts one, before the parser's next script, and
// as a script reaches one through its element. A frame navigated later gets a new window, which
// its sandbox (no allow-same-origin) keeps from the page. A worker has none of these but the
// codecs, where the engine keeps them: then nothing of a file reaches it, since a bitmap made
// here is drawn once through a canvas, which no page may read back, so that no VideoFrame takes
// it and it cannot be posted.
const char *const Script = R"(
(() => {
    'use strict';
    const codecsLeft = @CODECS_LEFT@;
    const names = ['MediaRecorder', 'ImageCapture', 'MediaElementAudioSourceNode',
                   'MediaStreamAudioSourceNode', 'MediaStreamTrackAudioSourceNode'].concat(
        codecsLeft ? ['VideoFrame', 'VideoDecoder', 'VideoEncoder', 'AudioData', 'AudioDecoder',
                      'AudioEncoder', 'ImageDecoder', 'ImageTrack', 'ImageTrackList',
                      'EncodedVideoChunk', 'EncodedAudioChunk', 'MediaStreamTrackProcessor',
                      'MediaStreamTrackGenerator'] : []);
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
        if (codecsLeft)
            taintBitmaps(w);
        const count = Object.getOwnPropertyDescriptor(w, 'length').get;
        const frames = () => {
            for (let i = 0, n = apply(count, w, []); i < n; ++i)
                lock(w[i]);
        };
        // A document a frame is navigated to later (srcdoc, about:blank) is a new window, which
        // the page could reach before this runs in it: every frame is sandboxed without
        // allow-same-origin before it is navigated, so that such a window is of an origin of
        // its own. The engine takes a frame's sandbox as its navigation starts: a frame is
        // sandboxed as a script inserts it or sets its address, and again whenever the page
        // changes its sandbox; one that HTML text made with a srcdoc is made again, sandboxed.
        const proto = (owner) => w[owner] && w[owner].prototype;
        const getter = (owner, name) => Object.getOwnPropertyDescriptor(proto(owner), name).get;
        const nodeType = getter('Node', 'nodeType');
        const localName = getter('Element', 'localName');
        const getAttribute = proto('Element').getAttribute;
        const hasAttribute = proto('Element').hasAttribute;
        const setAttribute = proto('Element').setAttribute;
        const selectIn = {1: proto('Element').querySelectorAll,
                          11: proto('DocumentFragment').querySelectorAll};
        const cloneNode = proto('Node').cloneNode;
        const replaceWith = proto('Element').replaceWith;
        const frameElements = w.document.getElementsByTagName('iframe');
        const sandbox = 'allow-scripts allow-forms allow-modals allow-popups ' +
                        'allow-popups-to-escape-sandbox allow-top-navigation-by-user-activation';
        const isFrame = (node) => apply(localName, node, []) === 'iframe';
        // Whether the frame was already so; if not, it is now.
        const sandboxed = (frame) => {
            const given = apply(getAttribute, frame, ['sandbox']);
            const kept = given === null ? sandbox
                : given.split(/\s+/).filter((t) => t.toLowerCase() !== 'allow-same-origin')
                       .join(' ');
            if (given === kept)
                return true;
            apply(setAttribute, frame, ['sandbox', kept]);
            return false;
        };
        // All frames in the node, or only those that its insertion navigates to a srcdoc; an
        // empty frame keeps its first window, of the page's origin, which is locked.
        const sandboxIn = (node, all) => {
            let type;
            try {
                type = apply(nodeType, node, []);
            } catch (e) {
                return; // no node
            }
            const frame = (element) => {
                if (all || apply(hasAttribute, element, ['srcdoc']))
                    sandboxed(element);
            };
            if (type === 1 && isFrame(node))
                frame(node);
            if (selectIn[type]) {
                for (const element of apply(selectIn[type], node, ['iframe']))
                    frame(element);
            }
        };
        const remakeFrames = () => {
            for (const frame of Array.from(frameElements)) {
                if (!sandboxed(frame) && apply(hasAttribute, frame, ['srcdoc']))
                    apply(replaceWith, frame, [apply(cloneNode, frame, [true])]);
            }
        };

        // Whatever a script inserts, frames and all, and its new windows are locked before the
        // script goes on; what the parser inserts, before its next script runs.
        const wrap = (owner, name, before, after) => {
            const prototype = proto(owner);
            const method = prototype && Object.getOwnPropertyDescriptor(prototype, name);
            if (!method || typeof method.value !== 'function')
                return;
            prototype[name] = {
                [name](...values) {
                    before(this, values);
                    try {
                        return apply(method.value, this, values);
                    } finally {
                        after(this, values);
                    }
                }
            }[name];
        };
        const wrapSetter = (owner, name, before, after) => {
            const prototype = proto(owner);
            const property = prototype && Object.getOwnPropertyDescriptor(prototype, name);
            if (!property || !property.set)
                return;
            Object.defineProperty(prototype, name, {
                get: property.get,
                set: {
                    [name](value) {
                        before(this, [value]);
                        try {
                            apply(property.set, this, [value]);
                        } finally {
                            after(this, [value]);
                        }
                    }
                }[name],
                enumerable: property.enumerable,
                configurable: true,
            });
        };
        const navigating = (self, values) => {
            for (const value of values)
                sandboxIn(value, false);
        };
        const inserted = (self, values) => {
            for (const value of values)
                sandboxIn(value, true);
            frames();
        };
        const nothing = () => {};
        const html = () => {
            remakeFrames();
            frames();
        };
        const insertions = {
            Node: ['appendChild', 'insertBefore', 'replaceChild'],
            Element: ['append', 'prepend', 'replaceChildren', 'before', 'after', 'replaceWith',
                      'insertAdjacentElement'],
            CharacterData: ['before', 'after', 'replaceWith'],
            DocumentType: ['before', 'after', 'replaceWith'],
            Document: ['append', 'prepend', 'replaceChildren'],
            DocumentFragment: ['append', 'prepend', 'replaceChildren'],
            Range: ['insertNode', 'surroundContents'],
        };
        for (const owner of Object.keys(insertions)) {
            for (const name of insertions[owner])
                wrap(owner, name, navigating, inserted);
        }
        for (const [owner, name] of [['Element', 'insertAdjacentHTML'], ['Element', 'setHTML'],
                                     ['Document', 'write'], ['Document', 'writeln'],
                                     ['Document', 'execCommand']])
            wrap(owner, name, nothing, html);
        for (const [owner, name] of [['Element', 'innerHTML'], ['Element', 'outerHTML'],
                                     ['ShadowRoot', 'innerHTML']])
            wrapSetter(owner, name, nothing, html);
        wrapSetter('Document', 'body', navigating, inserted);
        // A frame's address set by a script: sandboxed first.
        const frameFirst = (self) => {
            if (isFrame(self))
                sandboxed(self);
        };
        const addressed = (self, values) => {
            const name = values.length > 2 ? values[1] : values[0];
            if (/^(src|srcdoc)$/i.test(String(name)))
                frameFirst(self);
        };
        wrapSetter('HTMLIFrameElement', 'src', frameFirst, nothing);
        wrapSetter('HTMLIFrameElement', 'srcdoc', frameFirst, nothing);
        wrap('Element', 'setAttribute', addressed, nothing);
        wrap('Element', 'setAttributeNS', addressed, nothing);
        // A window without frames has none to make again or lock: the parser's insertions of a
        // big page then cost a test of that count each.
        const parsed = () => {
            if (apply(count, w, []) !== 0)
                html();
        };
        new w.MutationObserver(parsed).observe(w.document, {childList: true, subtree: true, attributeFilter: ['sandbox']});
        // A frame in a shadow tree is no window's indexed frame: its window is reached through
        // its element alone, and locked as it is.
        const view = Object.getOwnPropertyDescriptor(w.Document.prototype, 'defaultView').get;
        const lockDocument = (document) => {
            const child = document && apply(view, document, []);
            if (child)
                lock(child);
        };
        for (const owner of ['HTMLIFrameElement', 'HTMLFrameElement', 'HTMLObjectElement',
                             'HTMLEmbedElement']) {
            const prototype = w[owner] && w[owner].prototype;
            if (!prototype)
                continue;
            for (const name of ['contentWindow', 'contentDocument']) {
                const property = Object.getOwnPropertyDescriptor(prototype, name);
                if (!property || !property.get)
                    continue;
                Object.defineProperty(prototype, name, {
                    get: {
                        [name]() {
                            const value = apply(property.get, this, []);
                            if (name === 'contentWindow' && value)
                                lock(value);
                            else
                                lockDocument(value);
                            return value;
                        }
                    }[name],
                    enumerable: property.enumerable,
                    configurable: true,
                });
            }
            const svg = prototype.getSVGDocument;
            if (typeof svg === 'function') {
                prototype.getSVGDocument = {
                    getSVGDocument() {
                        const document = apply(svg, this, []);
                        lockDocument(document);
                        return document;
                    }
                }.getSVGDocument;
            }
        }
    };
    lock(globalThis);
})();
)";

} // namespace

namespace DecodedMedia {

// Only names the features: nothing is switched off until the caller hands the list to the engine,
// which reads its switches as it starts, so it has to be passed before then. The list is the same
// for every engine version. InstallOn counts on it: where SwitchesTakeCodecs is true the script
// leaves the codecs alone, so the two must be used together, and a codec feature dropped here
// would then be taken by nothing.
QStringList BlinkFeaturesOff()
{
    // Blink's own feature names, matched as they are spelled, case included; the switch takes them
    // joined by commas in one value. They are not the names of the classes in a window: one of
    // them, WebCodecs, stands for several classes that the script lists singly, such as VideoFrame
    // and AudioDecoder.
    return {QStringLiteral("WebCodecs"), QStringLiteral("MediaStreamInsertableStreams"),
            QStringLiteral("MediaStreamTrackTransfer"), QStringLiteral("VideoTrackGenerator")};
}

// Chooses which of the two ways deals with the codecs. The two wrong answers do not cost the same.
// A wrong false makes the script delete names that are not there, which does nothing, and copy
// each bitmap through a canvas needlessly; a wrong true leaves the codecs in every window. So
// raise the version tested here only for an engine known to obey the switches.
bool SwitchesTakeCodecs()
{
    // Asks the engine library loaded at run time, not the headers compiled against, since the two
    // may differ. The parts are compared as numbers: 6.4.2 is below 6.5 and gives true, 6.5.0 and
    // 6.8.1 give false, and so does 6.10.0, which a comparison of text would put before 6.5.
    return QVersionNumber::fromString(QLatin1String(qWebEngineVersion())) < QVersionNumber(6, 5);
}

// To be called for each profile whose pages are to be covered, before the first of them loads: a
// document already made does not get the script afterwards. The profile must not be null. Nothing
// here looks for a script inserted earlier, so one call for a profile is enough.
void InstallOn(QWebEngineProfile *profile)
{
    // A new script object would run late, in a world apart from the page's and in the main frame
    // alone. The three settings further down each replace one of these defaults, and the script
    // needs all three.
    QWebEngineScript script;
    script.setName(ScriptName);
    // The answer is turned round on its way in: switches that take the codecs mean that none are
    // left. With 6.4.2 the line becomes "const codecsLeft = false", and the script deletes five
    // names from the window; with 6.8.1 it becomes true, thirteen more names are deleted and
    // createImageBitmap is wrapped. The marker has to be replaced, and spelled the same in both
    // places: left as it is, it is no valid JavaScript, and the whole script would fail to parse
    // and do nothing.
    script.setSourceCode(QString::fromUtf8(Script).replace(
        QLatin1String("@CODECS_LEFT@"),
        SwitchesTakeCodecs() ? QLatin1String("false") : QLatin1String("true")));
    // Deleting a name from a window does not take back a reference that a page's script already
    // holds, so this has to come before the page's first script. The script also saves the
    // built-in methods and getters it calls later, and at this point they are still the engine's
    // own. The document has hardly any content yet, which is why the script watches for frames
    // that the parser adds afterwards.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // Worlds share the document but each has its own window object and prototypes: deletions and
    // wrappers made in another world would not show in the page's. Sharing the page's world means
    // that the page can replace built-ins too, so the script calls those it saved through its own
    // copy of Reflect.apply.
    script.setWorldId(QWebEngineScript::MainWorld);
    // A page's own run reaches into its frames only where the origin allows it: for another
    // origin's window, lock gives up at the exception and leaves the work to the run inside that
    // frame, which this setting provides. The mark is a new Symbol in each run, so a window locked
    // both from its parent and by its own run is wrapped twice; the second round of deletions then
    // finds nothing to delete.
    script.setRunsOnSubFrames(true);
    // Comes last because the collection takes the script by value: a setting changed on the local
    // object afterwards would not reach it, and the object may go when the function returns. The
    // collection belongs to the profile, so the pages that share the profile get the script
    // without being told of it one by one.
    profile->scripts()->insert(script);
}

} // namespace DecodedMedia
