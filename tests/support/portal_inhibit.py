'''The desktop portal's Inhibit, as a python-dbusmock template for the tests: each Inhibit call
is logged with its arguments and gets a Request object of its own, whose Close is logged too.'''

import dbus

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.Inhibit'
SYSTEM_BUS = False

REQUEST_IFACE = 'org.freedesktop.portal.Request'


def load(mock, _parameters):
    requests = []

    def inhibit(self, _window, _flags, _options):
        path = dbus.ObjectPath(f'{MAIN_OBJ}/request/test/inhibit{len(requests) + 1}')
        requests.append(path)
        self.AddObject(path, REQUEST_IFACE, {}, [('Close', '', '', '')])
        return path

    mock.AddMethods(MAIN_IFACE, [('Inhibit', 'sua{sv}', 'o', inhibit)])
