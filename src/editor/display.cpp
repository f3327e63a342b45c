/*
 * Tests for a display by connecting to the X or Wayland server and hanging up at once, since a set
 * variable does not prove that a server listens.
 */
#include "editor/display.h"

#include <cstdlib>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace tavok {

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool X11Answers() {
    if (Environment("DISPLAY").empty()) return false;
    // xcb_connect returns an object even when it fails, so the error is asked for separately and
    // the object released either way.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

bool WaylandAnswers() {
    std::string name = Environment("WAYLAND_DISPLAY");
    if (name.empty()) return false;
    // A relative name lies in the runtime directory: wayland-0 becomes /run/user/1000/wayland-0.
    if (name[0] != '/') name = Environment("XDG_RUNTIME_DIR") + "/" + name;
    sockaddr_un address{};
    // One byte must stay free for the closing zero, which comes from the zeroed address because
    // copy writes none.
    if (name.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    name.copy(address.sun_path, name.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answers;
}

bool StartsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

}  // namespace

bool HasUsableDisplay() {
    const std::string platform = Environment("QT_QPA_PLATFORM");
    if (platform.empty()) return X11Answers() || WaylandAnswers();
    if (StartsWith(platform, "xcb")) return X11Answers();
    if (StartsWith(platform, "wayland")) return WaylandAnswers();
    // Any other platform named counts as usable without a connection test.
    return !StartsWith(platform, "offscreen") && !StartsWith(platform, "minimal");
}

}  // namespace tavok
