/*
 * Speaks the X DAMAGE protocol by writing requests straight into Xlib's output buffer, and reads
 * window titles. DamageInit has to succeed before DamageWatch is called, since it stores the
 * opcode those requests carry and installs WireToEvent, through which damage notices reach
 * XNextEvent as ordinary events.
 */
#include "xdamage.h"

#include <X11/Xlibint.h>
#include <X11/extensions/damageproto.h>

namespace {

int major = 0;

Bool WireToEvent(Display* d, XEvent* out, xEvent* in) {
    const auto* ev = reinterpret_cast<const xDamageNotifyEvent*>(in);
    // The top bit of the wire type marks a sent event: 0xDB becomes type 0x5B with send_event
    // true.
    out->type = ev->type & 0x7f;
    out->xany.serial = _XSetLastRequestRead(d, reinterpret_cast<xGenericReply*>(in));
    out->xany.send_event = (ev->type & 0x80) != 0;
    out->xany.display = d;
    out->xany.window = ev->drawable;
    return True;
}

}  // namespace

bool DamageInit(Display* dpy, int* eventType) {
    Display* d = dpy;
    int eventBase, errorBase;
    if (!XQueryExtension(d, DAMAGE_NAME, &major, &eventBase, &errorBase))
        return false;
    XESetWireToEvent(d, eventBase + XDamageNotify, WireToEvent);
    *eventType = eventBase + XDamageNotify;
    // The server answers nothing else before the client has told its version.
    LockDisplay(dpy);
    xDamageQueryVersionReq* req;
    GetReq(DamageQueryVersion, req);
    req->reqType = major;
    req->damageReqType = X_DamageQueryVersion;
    req->majorVersion = DAMAGE_MAJOR;
    req->minorVersion = DAMAGE_MINOR;
    xDamageQueryVersionReply rep;
    // Blocks until the server answers; the display stays locked so that no other thread's request
    // slips in between.
    const bool ok = _XReply(d, reinterpret_cast<xReply*>(&rep), 0, xTrue);
    UnlockDisplay(dpy);
    SyncHandle();
    return ok;
}

void DamageWatch(Display* dpy, Window w) {
    Display* d = dpy;
    LockDisplay(dpy);
    xDamageCreateReq* req;
    GetReq(DamageCreate, req);
    req->reqType = major;
    req->damageReqType = X_DamageCreate;
    req->damage = XAllocID(d);
    req->drawable = w;
    // At this level the server reports each drawing without the damage having to be subtracted
    // first, so the id need not be kept.
    req->level = XDamageReportRawRectangles;
    UnlockDisplay(dpy);
    SyncHandle();
}

int IgnoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

std::string XWindowName(Display* d, Window w) {
    static const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    static const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    std::string name;
    // The length counts 32-bit units, so at most 4096 bytes of the title are read.
    if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &n, &after,
                           &data) == Success &&
        data) {
        name.assign(reinterpret_cast<char*>(data), n);
        XFree(data);
        if (!name.empty())
            return name;
    }
    char* plain = nullptr;
    if (XFetchName(d, w, &plain) && plain) {
        name = plain;
        XFree(plain);
    }
    return name;
}
