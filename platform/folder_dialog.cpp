/*
 * Asks the user for a folder through up to three choosers in turn: the desktop portal, zenity,
 * then kdialog. Each attempt returns a FolderChoice, and only the outcome unavailable leads on to
 * the next, so a user who cancels is not asked again. The portal path opens its own bus
 * connection, subscribes to the answer, sends OpenFile and blocks until a Response signal brings a
 * file URI, which path_of_file_uri decodes. The program path runs a child process and reads the
 * folder it prints.
 */
#include "platform/folder_dialog.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dbus/dbus.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/child_process.h"
#include "platform/process.h"

namespace pel::platform {
namespace {

using Outcome = FolderChoice::Outcome;

// Output that fills this limit may have been cut short, so choose_with_program does not take it as
// a path.
constexpr std::size_t kMaxChooserOutput = 64 * 1024;
constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalObject = "/org/freedesktop/portal/desktop";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";

// libdbus requires a private connection to be closed before its last reference is dropped.
struct ConnectionCloser {
    void operator()(DBusConnection* c) const {
        dbus_connection_close(c);
        dbus_connection_unref(c);
    }
};
struct MessageUnref {
    void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// The portal's name for the owner window ("x11:<hex id>"), empty without one.
std::string portal_parent(const GlWindow* owner) {
    if (owner == nullptr || owner->handle == nullptr) return {};
    SDL_SysWMinfo info;
    // SDL reads the version to know which layout of info the caller was built with, so it must be
    // set before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(owner->handle), &info)) return {};
    // Only X11 has a window number to hand over; elsewhere, as on Wayland, the dialog opens
    // without an owner. Window 0x3a00007 becomes "x11:3a00007".
    if (info.subsystem != SDL_SYSWM_X11) return {};
    char text[32];
    std::snprintf(text, sizeof text, "x11:%lx", static_cast<unsigned long>(info.info.x11.window));
    return text;
}

// Appends one key and variant pair to an open "{sv}" array. signature must describe the same type
// as type, and value is the address of the value, so for a string it is a pointer to the char
// pointer. Containers are closed in the reverse order of opening.
void append_entry(DBusMessageIter& dict, const char* key, int type, const char* signature, const void* value) {
    DBusMessageIter entry, variant;
    dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
    dbus_message_iter_append_basic(&variant, type, value);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&dict, &entry);
}

// The OpenFile call: a folder chooser with our token, starting in `start`.
Message open_file_call(const std::string& parent, const std::string& title, const std::string& token,
                       const std::string& start) {
    Message m(dbus_message_new_method_call(kPortalService, kPortalObject, "org.freedesktop.portal.FileChooser",
                                           "OpenFile"));
    if (!m) return m;
    DBusMessageIter args, dict;
    dbus_message_iter_init_append(m.get(), &args);
    const char* parent_text = parent.c_str();
    const char* title_text = title.c_str();
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &parent_text);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &title_text);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    const char* token_text = token.c_str();
    append_entry(dict, "handle_token", DBUS_TYPE_STRING, "s", &token_text);
    // libdbus reads a boolean as a 32-bit dbus_bool_t, so the address of a C++ bool would not do.
    const dbus_bool_t yes = TRUE;
    append_entry(dict, "modal", DBUS_TYPE_BOOLEAN, "b", &yes);
    append_entry(dict, "directory", DBUS_TYPE_BOOLEAN, "b", &yes);
    if (!start.empty()) {
        // A byte array with its terminating NUL.
        DBusMessageIter entry, variant, bytes;
        const char* key = "current_folder";
        dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "ay", &variant);
        dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "y", &bytes);
        const char* data = start.c_str();
        // The + 1 counts the NUL: "/tmp" goes out as 5 bytes. Like a string, the array is passed
        // by the address of its pointer.
        dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data, int(start.size() + 1));
        dbus_message_iter_close_container(&variant, &bytes);
        dbus_message_iter_close_container(&entry, &variant);
        dbus_message_iter_close_container(&dict, &entry);
    }
    dbus_message_iter_close_container(&args, &dict);
    return m;
}

// The first URI of a Response's results; empty when it has none.
std::string first_uri(DBusMessageIter& results) {
    // Each type is checked before the value is read, because get_basic writes whatever type the
    // message holds into the pointer it is given. Entries with another key or shape are passed
    // over.
    if (dbus_message_iter_get_arg_type(&results) != DBUS_TYPE_ARRAY) return {};
    DBusMessageIter dict;
    for (dbus_message_iter_recurse(&results, &dict); dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&dict)) {
        DBusMessageIter entry, variant, uris;
        dbus_message_iter_recurse(&dict, &entry);
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        if (std::string(key) != "uris" || !dbus_message_iter_next(&entry) ||
            dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT)
            continue;
        dbus_message_iter_recurse(&entry, &variant);
        if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY) continue;
        dbus_message_iter_recurse(&variant, &uris);
        if (dbus_message_iter_get_arg_type(&uris) != DBUS_TYPE_STRING) continue;
        const char* uri = nullptr;
        dbus_message_iter_get_basic(&uris, &uri);
        // uri points into the message; returning it as a std::string copies it while the message
        // is still alive.
        return uri;
    }
    return {};
}

// The path limits the rule to the signals of a single request, so other requests' answers are not
// subscribed to.
std::string request_rule(const std::string& handle) {
    return "type='signal',interface='" + std::string(kRequestInterface) + "',member='Response',path='" + handle + "'";
}

// The session bus's address: the variable, else the per-user socket. Never
// "autolaunch:", which would start a bus daemon that outlives us.
std::string session_bus_address() {
    // A variable that is set but empty counts as unset.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0')
        return address;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return {};
    const std::string socket = std::string(runtime) + "/bus";
    struct stat info {};
    // Without a socket at that path there is no bus to connect to, and the caller moves on to the
    // chooser programs.
    if (::stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return {};
    return "unix:path=" + socket;
}

Connection open_session_bus() {
    const std::string address = session_bus_address();
    if (address.empty()) return {};
    DBusError error;
    dbus_error_init(&error);
    // Private, so that ConnectionCloser may close it: libdbus does not allow closing a shared
    // connection.
    Connection bus(dbus_connection_open_private(address.c_str(), &error));
    // Freeing also resets error to its initial state, which the register call below needs.
    dbus_error_free(&error);
    if (!bus) return bus;
    // With this setting on, libdbus would end the whole process when the bus goes away; here that
    // must only end the wait for the dialog.
    dbus_connection_set_exit_on_disconnect(bus.get(), FALSE);
    // A connection opened by address has no unique name until it is registered, and
    // choose_with_portal builds the request path from that name.
    if (!dbus_bus_register(bus.get(), &error)) bus.reset();
    dbus_error_free(&error);
    return bus;
}

FolderChoice choose_with_portal(const std::string& title, const std::filesystem::path& start, const GlWindow* owner) {
    const Connection bus = open_session_bus();
    if (!bus) return {};
    DBusError error;
    dbus_error_init(&error);

    // The request's object path follows from our bus name and token; listening
    // for it before the call means no answer can come first.
    static std::atomic<unsigned> counter{0};
    const std::string token = "pel" + std::to_string(process_id()) + "_" + std::to_string(++counter);
    std::string sender = dbus_bus_get_unique_name(bus.get());
    // For the path, ":1.42" turns into "1_42"; with token "pel1234_1" the handle ends in
    // "/request/1_42/pel1234_1".
    if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
    for (char& c : sender)
        if (c == '.') c = '_';
    std::string handle = std::string(kPortalObject) + "/request/" + sender + "/" + token;
    // Passing an error makes libdbus wait for the bus's reply, so the rule is in force before
    // OpenFile is sent.
    dbus_bus_add_match(bus.get(), request_rule(handle).c_str(), &error);
    if (dbus_error_is_set(&error)) {
        dbus_error_free(&error);
        return {};
    }
    const Message call = open_file_call(portal_parent(owner), title, token, start.string());
    if (!call) return {};
    // The reply only names the request; the user's choice comes later, as a signal. An error here
    // counts as unavailable, so the chooser programs get their turn.
    const Message reply(
        dbus_connection_send_with_reply_and_block(bus.get(), call.get(), DBUS_TIMEOUT_USE_DEFAULT, &error));
    if (!reply) {  // no portal, or one without a file chooser
        dbus_error_free(&error);
        return {};
    }
    const char* returned = nullptr;
    // If the reply holds no object path, the predicted handle stays in use.
    if (dbus_message_get_args(reply.get(), &error, DBUS_TYPE_OBJECT_PATH, &returned, DBUS_TYPE_INVALID) &&
        returned != handle) {
        // An older portal names its request differently.
        dbus_bus_remove_match(bus.get(), request_rule(handle).c_str(), nullptr);
        handle = returned;
        dbus_bus_add_match(bus.get(), request_rule(handle).c_str(), nullptr);
    }
    dbus_error_free(&error);

    // The answer may have come in with the call's reply: the queue is read before each wait.
    do {
        while (DBusMessage* raw = dbus_connection_pop_message(bus.get())) {
            // Popping hands over a reference, which Message drops on each way out of the loop
            // body.
            const Message m(raw);
            // Other messages arrive on this connection too, such as the bus's own signals, and are
            // dropped.
            if (!dbus_message_is_signal(m.get(), kRequestInterface, "Response") ||
                handle != (dbus_message_get_path(m.get()) ? dbus_message_get_path(m.get()) : ""))
                continue;
            DBusMessageIter args;
            if (!dbus_message_iter_init(m.get(), &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_UINT32)
                return {Outcome::cancelled, {}};
            dbus_uint32_t response = 2;
            dbus_message_iter_get_basic(&args, &response);
            // Only response 0 carries a choice. From here on every failure is cancelled rather
            // than unavailable, since the portal has accepted the request and a second chooser
            // must not follow.
            if (response != 0 || !dbus_message_iter_next(&args)) return {Outcome::cancelled, {}};
            std::filesystem::path folder = path_of_file_uri(first_uri(args));
            if (folder.empty()) return {Outcome::cancelled, {}};
            return {Outcome::chosen, std::move(folder)};
        }
    } while (dbus_connection_read_write(bus.get(), -1));
    return {Outcome::cancelled, {}};  // the bus went away while the portal's dialog was open
}

// zenity or kdialog: exit 0 prints the folder, exit 1 is a cancel; anything
// else (no display, a crash) means the program could not show its dialog.
FolderChoice choose_with_program(const std::string& name, const std::vector<std::string>& arguments) {
    const std::string program = find_program_on_path(name);
    if (program.empty()) return {};
    PipedChild child;
    if (!start_piped_child(program, arguments, child)) return {};
    std::string output(kMaxChooserOutput, '\0');
    // The output is read before the wait: a child blocked on a full pipe would not exit.
    output.resize(read_child_output_fully(child.output, output.data(), output.size()));
    close_child_output(child.output);
    const int code = wait_child(child.process);
    if (code == 1) return {Outcome::cancelled, {}};
    if (code != 0) return {};
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    if (output.empty() || output.size() == kMaxChooserOutput) return {Outcome::cancelled, {}};
    return {Outcome::chosen, std::filesystem::path(output)};
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::filesystem::path path_of_file_uri(const std::string& uri) {
    const std::string scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0) return {};
    const std::size_t slash = uri.find('/', scheme.size());  // after an optional host name
    if (slash == std::string::npos) return {};
    std::string path;
    for (std::size_t i = slash; i < uri.size(); ++i) {
        if (uri[i] != '%') {
            path += uri[i];
            continue;
        }
        // Both digits must lie within the string, so a URI ending in "%4" gets -1 here and is
        // refused whole.
        const int high = i + 2 < uri.size() ? hex_digit(uri[i + 1]) : -1;
        const int low = i + 2 < uri.size() ? hex_digit(uri[i + 2]) : -1;
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return {};
        // Escapes decode to single bytes: "%20" is 2 * 16 + 0 = 32, a space. A character of
        // several UTF-8 bytes is put together from consecutive escapes.
        path += char(high * 16 + low);
        i += 2;
    }
    return path;
}

FolderChoice choose_folder_on_desktop(const std::string& title, const std::filesystem::path& start,
                                      const GlWindow* owner) {
    FolderChoice choice = choose_with_portal(title, start, owner);
    if (choice.outcome != Outcome::unavailable) return choice;
    const std::string folder = start.string();
    // The trailing slash makes zenity open inside the folder instead of selecting it in its
    // parent.
    choice = choose_with_program("zenity", {"--file-selection", "--directory", "--title=" + title,
                                            "--filename=" + folder + "/"});
    if (choice.outcome != Outcome::unavailable) return choice;
    return choose_with_program("kdialog", {"--title", title, "--getexistingdirectory", folder});
}

}  // namespace pel::platform
