// Notification and badge bridge: window.Notification and navigator's badging
// operations drive desktop notifications and the taskbar badge through native
// commands. Installed at document start so that the page's own feature tests
// already find it.

function installNotificationBridge() {
  const invoke = toviShellInvoke();
  if (typeof invoke !== 'function' || typeof EventTarget !== 'function' || typeof Event !== 'function') {
    return;
  }

  const FOCUS_CLICK_WINDOW_MS = 60000;
  const MAX_TRACKED_NOTIFICATIONS = 200;
  const MAX_BADGE_COUNT = 99999;
  const HANDLER_EVENT_TYPES = ['click', 'close', 'show', 'error'];

  let permVal = 'granted';
  let pageManagedBadge = false;
  let autoBadgeActive = false;
  const liveNotifications = new Map();
  let notifSeq = 0;
  let pendingFocusClick = null;
  let interactionSeq = 0;

  function callNative(command, args) {
    try {
      return Promise.resolve(args === undefined ? invoke(command) : invoke(command, args));
    } catch (error) {
      return Promise.reject(error);
    }
  }

  function warnWithdrawFailure(error) {
    console.warn('[Tovi] Failed to withdraw notification:', error);
  }

  function nextNotificationId() {
    notifSeq += 1;
    const random = Math.random().toString(36);
    const digits = random.startsWith('0.') ? random.slice(2, 10) : '';
    return `tovi-${notifSeq}-${digits}`;
  }

  function orDefault(value, fallback) {
    return value === null || value === undefined ? fallback : value;
  }

  function resolveIcon(icon) {
    if (!icon) return '';
    if (typeof icon !== 'string') return icon;
    // A protocol-relative address names another host, not a path of this origin.
    if (icon.startsWith('//')) return window.location.protocol + icon;
    if (icon.startsWith('/')) return window.location.origin + icon;
    return icon;
  }

  function isLive(notification) {
    return liveNotifications.get(notification._id) === notification;
  }

  function fire(notification, type) {
    notification.dispatchEvent(new Event(type));
  }

  function automaticIncrement() {
    if (pageManagedBadge) return Promise.resolve();
    autoBadgeActive = true;
    return callNative('increment_dock_badge').catch(() => {});
  }

  function clickNotification(id) {
    const notification = liveNotifications.get(id);
    if (!notification) return;
    pendingFocusClick = null;
    fire(notification, 'click');
  }

  class ToviNotification extends EventTarget {
    constructor(title, options) {
      super();
      const o = options === null || options === undefined ? {} : options;
      this.title = title === undefined ? '' : String(title);
      this.body = orDefault(o.body, '');
      this.tag = orDefault(o.tag, '');
      this.data = orDefault(o.data, null);
      this.dir = orDefault(o.dir, 'auto');
      this.lang = orDefault(o.lang, '');
      this.silent = orDefault(o.silent, false);
      this.requireInteraction = orDefault(o.requireInteraction, false);
      this.timestamp = orDefault(o.timestamp, Date.now());
      this.icon = resolveIcon(o.icon);
      const id = nextNotificationId();
      Object.defineProperty(this, '_id', { value: id });
      Object.defineProperty(this, '_handlers', { value: new Map() });

      // A newer notification with the same tag replaces the older one.
      if (this.tag !== '') {
        for (const other of Array.from(liveNotifications.values())) {
          if (other.tag === this.tag) other.close();
        }
      }
      liveNotifications.set(id, this);
      while (liveNotifications.size > MAX_TRACKED_NOTIFICATIONS) {
        liveNotifications.values().next().value.close();
      }

      const inBackground = typeof document.hasFocus === 'function' ? !document.hasFocus() : true;
      const raisedAt = Date.now();
      const interactionsAtRaise = interactionSeq;
      const sequenceAtRaise = notifSeq;
      // Answers may come in any order, so an older focus candidate goes now.
      pendingFocusClick = null;

      const params = { id, title: this.title, body: this.body, icon: this.icon };
      callNative('send_notification', { params }).then((outcome) => {
        if (!isLive(this)) {
          // Closed before the native side knew of it: withdraw it once more.
          callNative('close_notification', { id }).catch(warnWithdrawFailure);
          return;
        }
        const unread = interactionSeq === interactionsAtRaise;
        const result = outcome || {};
        if (result.suppressed === true) {
          liveNotifications.delete(id);
          if (unread && !pageManagedBadge) autoBadgeActive = true;
          return;
        }
        if (unread && notifSeq === sequenceAtRaise && inBackground && result.nativeClick !== true) {
          pendingFocusClick = { id, at: raisedAt };
        }
        fire(this, 'show');
        if (unread) automaticIncrement();
      }, () => {
        if (!isLive(this)) return;
        liveNotifications.delete(id);
        fire(this, 'error');
      });
    }

    static get permission() {
      return permVal;
    }

    static set permission(value) {
      permVal = value;
    }

    static requestPermission(callback) {
      if (typeof callback === 'function') callback(permVal);
      return Promise.resolve(permVal);
    }

    close() {
      if (!isLive(this)) return;
      liveNotifications.delete(this._id);
      if (pendingFocusClick && pendingFocusClick.id === this._id) pendingFocusClick = null;
      callNative('close_notification', { id: this._id }).catch(warnWithdrawFailure);
      // Later, so that a close handler creating a same-tag notification runs after
      // the constructor that caused this close has finished.
      setTimeout(() => fire(this, 'close'), 0);
    }
  }

  for (const type of HANDLER_EVENT_TYPES) {
    Object.defineProperty(ToviNotification.prototype, `on${type}`, {
      configurable: true,
      enumerable: true,
      get() {
        const handlers = this && this._handlers;
        return (handlers && handlers.get(type)) || null;
      },
      set(handler) {
        const handlers = this._handlers;
        const previous = handlers.get(type);
        if (previous) {
          this.removeEventListener(type, previous);
          handlers.delete(type);
        }
        if (typeof handler === 'function') {
          handlers.set(type, handler);
          this.addEventListener(type, handler);
        }
      },
    });
  }

  function normalizeBadgeCount(value) {
    if (typeof value !== 'number' || !Number.isFinite(value)) {
      throw new TypeError('Badge count must be a finite number.');
    }
    const count = Math.floor(value);
    return count > 0 ? Math.min(count, MAX_BADGE_COUNT) : 0;
  }

  function settle(promise) {
    return promise.then(() => undefined, () => undefined);
  }

  function setAppBadge(value) {
    if (value === undefined) {
      pageManagedBadge = true;
      autoBadgeActive = false;
      return settle(callNative('set_dock_badge_label', { label: '•' }));
    }
    let count;
    try {
      count = normalizeBadgeCount(value);
    } catch (error) {
      return Promise.reject(error);
    }
    autoBadgeActive = false;
    if (count === 0) {
      pageManagedBadge = false;
      return settle(callNative('clear_dock_badge'));
    }
    pageManagedBadge = true;
    return settle(callNative('set_dock_badge', { count }));
  }

  function clearAppBadge() {
    pageManagedBadge = false;
    autoBadgeActive = false;
    return settle(callNative('clear_dock_badge'));
  }

  // A window focus soon after a background notification stands in for a click on
  // it: the platform does not say which notification the user clicked.
  window.addEventListener('focus', () => {
    interactionSeq += 1;
    const candidate = pendingFocusClick;
    pendingFocusClick = null;
    if (candidate && Date.now() - candidate.at <= FOCUS_CLICK_WINDOW_MS) {
      clickNotification(candidate.id);
    }
  });

  function onPageInteraction() {
    interactionSeq += 1;
    // The user is reading the page already; a later focus is an app switch.
    pendingFocusClick = null;
    if (pageManagedBadge || !autoBadgeActive) return;
    autoBadgeActive = false;
    callNative('clear_dock_badge').catch(() => {});
  }
  document.addEventListener('click', onPageInteraction, true);
  document.addEventListener('keydown', onPageInteraction, true);

  function defineGlobal(target, name, value) {
    try {
      Object.defineProperty(target, name, { value, configurable: true, writable: true });
    } catch (error) {
      // The page keeps the engine's own interface.
    }
  }
  defineGlobal(window, 'Notification', ToviNotification);
  defineGlobal(navigator, 'setAppBadge', setAppBadge);
  defineGlobal(navigator, 'clearAppBadge', clearAppBadge);
  defineGlobal(window, '__toviNotificationClick', clickNotification);
}
