'''The older desktop power manager's Inhibit, as a python-dbusmock template for the tests: each
Inhibit call is logged with its arguments and answered with a cookie of its own; UnInhibit is
logged with the cookie it was given.'''

BUS_NAME = 'org.freedesktop.PowerManagement'
MAIN_OBJ = '/org/freedesktop/PowerManagement/Inhibit'
MAIN_IFACE = 'org.freedesktop.PowerManagement.Inhibit'
SYSTEM_BUS = False


def load(mock, _parameters):
    cookies = []

    def inhibit(_self, _application, _reason):
        cookies.append(40 + len(cookies) + 1)
        return cookies[-1]

    mock.AddMethods(MAIN_IFACE, [('Inhibit', 'ss', 'u', inhibit), ('UnInhibit', 'u', '', '')])
