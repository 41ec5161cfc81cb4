// The desktop's side of the session bus, as far as the program talks to it: a notification server
// that records what it is asked to show and close (or, silenced, never answers, as a hung server),
// and a listener for launcher badge updates.
import dbus from 'dbus-next';

const { Interface } = dbus.interface;
const NOTIFICATIONS = 'org.freedesktop.Notifications';
const LAUNCHER_ENTRY = 'com.canonical.Unity.LauncherEntry';

class NotificationServer extends Interface {
  constructor(record, capabilities) {
    super(NOTIFICATIONS);
    this.record = record;
    this.capabilities = capabilities;
    this.lastId = 0;
    this.silent = false;
    this.capabilitiesAfter = 0;
    this.capabilityQuestions = 0;
  }

  Notify(appName, replacesId, icon, summary, body, actions, hints, timeout) {
    if (this.silent) return new Promise(() => {});
    const id = replacesId || ++this.lastId;
    this.record.push({ id, appName, icon, summary, body, timeout, closed: false });
    return id;
  }

  CloseNotification(id) {
    for (const shown of this.record) if (shown.id === id) shown.closed = true;
    this.NotificationClosed(id, 3); // closed by a call
  }

  GetCapabilities() {
    this.capabilityQuestions += 1;
    if (this.silent) return new Promise(() => {});
    if (!this.capabilitiesAfter) return this.capabilities;
    const capabilities = [...this.capabilities];
    return new Promise((resolve) => setTimeout(() => resolve(capabilities), this.capabilitiesAfter));
  }

  GetServerInformation() {
    return ['test notifications', 'tovi tests', '1.0', '1.2'];
  }

  NotificationClosed(id, reason) {
    return [id, reason];
  }
}

NotificationServer.configureMembers({
  methods: {
    Notify: { inSignature: 'susssasa{sv}i', outSignature: 'u' },
    CloseNotification: { inSignature: 'u', outSignature: '' },
    GetCapabilities: { inSignature: '', outSignature: 'as' },
    GetServerInformation: { inSignature: '', outSignature: 'ssss' },
  },
  signals: { NotificationClosed: { signature: 'uu' } },
});

/**
 * Connects to the session bus of the environment (the test command's private one):
 *   notifications  every Notify call: { id, appName, icon, summary, body, closed }
 *   capabilities   what the server says it can do; a test may change it, then restart the server
 *   capabilityQuestions()  how often the server was asked what it can do
 *   silenceNotificationServer()  the server, keeping its name, stops answering (a hung server)
 *   restartNotificationServer({ silent, capabilitiesAfter })  gives up the server's name and takes it
 *                  again, as a new server would: silent, it then never answers; capabilitiesAfter (ms)
 *                  delays its answer to what it can do
 *   badges         every launcher entry update: { app, count, visible }
 *   close()
 */
export async function startDesktopBus() {
  const bus = dbus.sessionBus();
  const notifications = [];
  const badges = [];
  const capabilities = ['body'];
  const server = new NotificationServer(notifications, capabilities);
  bus.export('/org/freedesktop/Notifications', server);
  const own = async () => {
    const owned = await bus.requestName(NOTIFICATIONS, dbus.NameFlag.DO_NOT_QUEUE);
    if (owned !== dbus.RequestNameReply.PRIMARY_OWNER) throw new Error(`${NOTIFICATIONS} is owned by another client`);
  };
  await own();

  await bus.call(new dbus.Message({
    destination: 'org.freedesktop.DBus', path: '/org/freedesktop/DBus', interface: 'org.freedesktop.DBus',
    member: 'AddMatch', signature: 's', body: [`type='signal',interface='${LAUNCHER_ENTRY}'`],
  }));
  bus.on('message', (message) => {
    if (message.interface !== LAUNCHER_ENTRY || message.member !== 'Update') return;
    const [app, properties] = message.body;
    badges.push({ app, count: Number(properties.count?.value ?? 0), visible: Boolean(properties['count-visible']?.value) });
  });

  return {
    notifications,
    capabilities,
    badges,
    capabilityQuestions: () => server.capabilityQuestions,
    silenceNotificationServer() {
      server.silent = true;
    },
    async restartNotificationServer({ silent = false, capabilitiesAfter = 0 } = {}) {
      await bus.releaseName(NOTIFICATIONS);
      server.silent = silent;
      server.capabilitiesAfter = capabilitiesAfter;
      await own();
    },
    async close() {
      await bus.releaseName(NOTIFICATIONS).catch(() => {});
      bus.disconnect();
    },
  };
}
