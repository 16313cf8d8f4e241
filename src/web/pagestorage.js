// Web storage and cookies for one document, held in this document's own script world: what the
// page writes it reads back for as long as the document lives, and nothing else ever sees it.
// Run before the page's first script, in every frame; it shadows the engine's own properties,
// which throw for a page that is an origin of its own.
(() => {
    'use strict';
    const define = (object, name, get, set) =>
        Object.defineProperty(object, name, {get, set, configurable: true, enumerable: true});

    // The engine's own limit for one origin's storage: 5 Mi characters of names and values.
    const storageLimit = 5 * 1024 * 1024;

    // A Storage: its items, by name, as its methods and as properties of its own.
    const makeStorage = () => {
        const items = new Map();
        let used = 0;
        const required = (given, count, name) => {
            if (given.length < count)
                throw new TypeError(`Failed to execute '${name}' on 'Storage': ${count} ` +
                                    `argument${count > 1 ? 's' : ''} required, but only ` +
                                    `${given.length} present.`);
        };
        const methods = {
            key(index) {
                required(arguments, 1, 'key');
                const at = Number(index) >>> 0;
                return at < items.size ? [...items.keys()][at] : null;
            },
            getItem(name) {
                required(arguments, 1, 'getItem');
                name = String(name);
                return items.has(name) ? items.get(name) : null;
            },
            setItem(name, value) {
                required(arguments, 2, 'setItem');
                name = String(name);
                value = String(value);
                const before = items.has(name) ? name.length + items.get(name).length : 0;
                const after = used - before + name.length + value.length;
                if (after > storageLimit)
                    throw new DOMException(`Failed to execute 'setItem' on 'Storage': Setting ` +
                                           `the value of '${name}' exceeded the quota.`,
                                           'QuotaExceededError');
                items.set(name, value);
                used = after;
            },
            removeItem(name) {
                required(arguments, 1, 'removeItem');
                name = String(name);
                if (items.has(name)) used -= name.length + items.get(name).length;
                items.delete(name);
            },
            clear() {
                items.clear();
                used = 0;
            },
        };
        const target = Object.create(Storage.prototype);
        // An item whose name the prototype has is not a property: the prototype's is.
        const isItem = name => typeof name === 'string' && items.has(name) && !(name in target);
        return new Proxy(target, {
            get(target, name) {
                if (name === 'length') return items.size;
                if (Object.prototype.hasOwnProperty.call(methods, name)) return methods[name];
                return isItem(name) ? items.get(name) : Reflect.get(target, name);
            },
            set(target, name, value) {
                if (typeof name !== 'string') return Reflect.set(target, name, value);
                methods.setItem(name, value);
                return true;
            },
            has(target, name) {
                return isItem(name) || name in target;
            },
            deleteProperty(target, name) {
                if (isItem(name)) methods.removeItem(name);
                return true;
            },
            ownKeys() {
                return [...items.keys()].filter(isItem);
            },
            getOwnPropertyDescriptor(target, name) {
                if (!isItem(name)) return undefined;
                return {value: items.get(name), writable: true, enumerable: true,
                        configurable: true};
            },
            defineProperty(target, name, descriptor) {
                if (typeof name !== 'string' || !('value' in descriptor)) return false;
                methods.setItem(name, descriptor.value);
                return true;
            },
        });
    };

    const local = makeStorage();
    const session = makeStorage();
    define(window, 'localStorage', () => local);
    define(window, 'sessionStorage', () => session);

    // Cookies as a page's script sees them: "name=value" pairs, each kept until it expires or
    // the document ends; path, domain and the like mean nothing within one document.
    const cookies = new Map();
    const cookieLimit = 4096;
    const expired = at => at !== undefined && at <= Date.now();
    const setCookie = text => {
        const [pair, ...attributes] = String(text).split(';');
        const equals = pair.indexOf('=');
        const name = (equals < 0 ? '' : pair.slice(0, equals)).trim();
        const value = (equals < 0 ? pair : pair.slice(equals + 1)).trim();
        if (name.length + value.length > cookieLimit || (!name && !value)) return;
        let expires;
        let maxAge;
        for (const attribute of attributes) {
            const at = attribute.indexOf('=');
            const key = (at < 0 ? attribute : attribute.slice(0, at)).trim().toLowerCase();
            const given = at < 0 ? '' : attribute.slice(at + 1).trim();
            if (key === 'httponly') return;
            if (key === 'expires' && !Number.isNaN(Date.parse(given)))
                expires = Date.parse(given);
            if (key === 'max-age' && /^-?\d+$/.test(given)) maxAge = Number(given);
        }
        const until = maxAge !== undefined ? Date.now() + maxAge * 1000 : expires;
        cookies.delete(name);
        if (!expired(until)) cookies.set(name, {value, until});
    };
    const cookieText = () => {
        const shown = [];
        for (const [name, cookie] of cookies) {
            if (expired(cookie.until))
                cookies.delete(name);
            else
                shown.push(name ? `${name}=${cookie.value}` : cookie.value);
        }
        return shown.join('; ');
    };
    define(document, 'cookie', cookieText, setCookie);
})();
