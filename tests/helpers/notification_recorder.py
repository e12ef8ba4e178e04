#!/usr/bin/env python3
"""The desktop's notification service for tests: org.freedesktop.Notifications on the session bus
of DBUS_SESSION_BUS_ADDRESS. Every notification is appended to LOGFILE as one line, the program's
name, the title and the text separated by tabs. LOGFILE.ready appears once the name is owned.

notification_recorder.py LOGFILE
"""
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

log = sys.argv[1]
INTERFACE = "org.freedesktop.Notifications"


class Notifications(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.count = 0

    @dbus.service.method(INTERFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        self.count += 1
        with open(log, "a", encoding="utf-8") as f:
            f.write(f"{app}\t{summary}\t{body}\n")
        return self.count

    @dbus.service.method(INTERFACE, out_signature="as")
    def GetCapabilities(self):
        return ["body", "actions"]

    @dbus.service.method(INTERFACE, in_signature="u")
    def CloseNotification(self, notification):
        pass

    @dbus.service.method(INTERFACE, out_signature="ssss")
    def GetServerInformation(self):
        return ("notification_recorder", "solvanto tests", "1", "1.2")


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
name = dbus.service.BusName(INTERFACE, bus)
service = Notifications(bus)
open(log + ".ready", "w").close()
GLib.MainLoop().run()
