// The desktop's folder chooser: a portal on a private session bus, and zenity
// and kdialog stand-ins first on PATH, in the order the chooser tries them.
#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "platform/child_process.h"
#include "platform/environment.h"
#include "platform/folder_dialog.h"
#include "platform/process.h"

namespace pel {
namespace {

namespace fs = std::filesystem;
using Outcome = platform::FolderChoice::Outcome;

constexpr const char* kTitle = "Choose the capture folder";

// Declared first in each test that uses it, so it is destroyed last, after the bus whose socket
// lies inside it. The constructor clears what an earlier run with the same process id may have
// left.
struct Folder {
    fs::path path = fs::temp_directory_path() / ("pel_folder_dialog_" + std::to_string(platform::process_id()));
    Folder() {
        fs::remove_all(path);
        fs::create_directories(path / "bin");
    }
    ~Folder() { fs::remove_all(path); }
};

// Sets a variable for the length of a scope. The old value is read while the members are
// initialised, before the body changes it, and name must stay declared ahead of old, whose
// initialiser uses it. An unset variable is restored as unset.
struct EnvFor {
    std::string name;
    std::optional<std::string> old;
    EnvFor(std::string n, const std::optional<std::string>& value)
        : name(std::move(n)), old(platform::environment_variable(name)) {
        platform::set_environment_variable(name, value);
    }
    ~EnvFor() { platform::set_environment_variable(name, old); }
};

// The unnamed stream lives until the end of the statement, long enough for its buffer to be
// copied. A missing file reads as empty.
std::string read_text(const fs::path& path) {
    std::stringstream s;
    s << std::ifstream(path).rdbuf();
    return s.str();
}

// A chooser program that writes its arguments, one a line, beside it and then runs `body`.
void stand_in(const Folder& dir, const std::string& name, const std::string& body) {
    // The script writes to its own path plus .args, so zenity's arguments land in bin/zenity.args
    // and the file's mere presence proves that the program ran. The tests leave only this bin
    // folder on PATH, so a body can use just what the shell has built in, such as echo, printf and
    // exit. A second call with the same name replaces the script but not an old .args file.
    const fs::path script = dir.path / "bin" / name;
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n" << body << "\n";
    // The owner needs execute permission, or the script could not be run as a program.
    fs::permissions(script, fs::perms::owner_all);
}

// A bus daemon of the test's own, on a socket in the folder, with no services to start.
class PrivateBus {
public:
    explicit PrivateBus(const Folder& dir) {
        const fs::path config = dir.path / "bus.conf";
        std::ofstream(config) << "<busconfig><type>session</type><listen>unix:path=" << (dir.path / "bus").string()
                              << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\""
                                 " eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        const std::string program = platform::find_program_on_path("dbus-daemon");
        if (program.empty() ||
            !platform::start_piped_child(program, {"--config-file=" + config.string(), "--nofork", "--nopidfile",
                                                   "--print-address=1"},
                                         daemon_))
            return;
        // The daemon prints its address on standard output once it is listening, so waiting for
        // the whole line also waits for the bus to be ready. Reading stops at the newline, at the
        // end of the output or after 511 bytes, which keeps a final zero in the array.
        char line[512] = {};
        std::size_t n = 0;
        while (n < sizeof line - 1 && platform::read_child_output(daemon_.output, line + n, 1) == 1 && line[n] != '\n')
            ++n;
        address_.assign(line, n);
    }
    // The daemon runs in the foreground as a child and would not stop by itself, so its group is
    // ended first and the child then waited for, which leaves no zombie.
    ~PrivateBus() {
        platform::close_child_output(daemon_.output);
        platform::end_child_group(daemon_.process);
        platform::wait_child(daemon_.process);
    }
    const std::string& address() const { return address_; }

private:
    platform::PipedChild daemon_;
    std::string address_;
};

// What the fake portal was asked.
struct PortalCall {
    // The folder arrives as bytes with a closing zero, and that zero is kept here so the test can
    // check for it.
    std::string title, parent, current_folder;
    bool directory = false;
};

// Owns the portal's name, answers one OpenFile call and sends its Response.
PortalCall serve_portal(const std::string& address, std::uint32_t response, const std::string& uri,
                        std::promise<void>& ready) {
    // Runs on a thread of its own while the test's thread blocks in the chooser. Both ways through
    // the setup must fulfil the promise exactly once: without it the test would wait for ever, and
    // a second time would throw.
    PortalCall seen;
    DBusError error;
    dbus_error_init(&error);
    // A private connection is not shared with other users of libdbus in this process, such as the
    // chooser. libdbus requires it to be closed before its last reference is dropped.
    DBusConnection* bus = dbus_connection_open_private(address.c_str(), &error);
    // Without queueing, the request fails at once if another connection still holds the name. Each
    // case closes its connection at the end, so the next one can own the name.
    if (bus == nullptr || !dbus_bus_register(bus, &error) ||
        dbus_bus_request_name(bus, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
            DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
        ADD_FAILURE() << "fake portal: " << (error.message ? error.message : "no bus");
        ready.set_value();
        if (bus) dbus_connection_close(bus), dbus_connection_unref(bus);
        return seen;
    }
    // Only now does the bus know the portal's name. A chooser called earlier would find no portal
    // and move on to zenity.
    ready.set_value();
    // Limits the wait, so a chooser that never calls the portal gives a failed check below and not
    // an endless loop. Each pass blocks for at most 100 ms.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool answered = false;
    while (!answered && std::chrono::steady_clock::now() < until && dbus_connection_read_write(bus, 100)) {
        DBusMessage* call = dbus_connection_pop_message(bus);
        if (call == nullptr) continue;
        // The bus also sends messages of its own, such as the notice that the name was acquired.
        // They are dropped, but each one popped still has to be released.
        if (!dbus_message_is_method_call(call, "org.freedesktop.portal.FileChooser", "OpenFile")) {
            dbus_message_unref(call);
            continue;
        }
        DBusMessageIter args, dict;
        dbus_message_iter_init(call, &args);
        const char* text = nullptr;
        // The pointer leads into the message, so each string is copied before the call is released
        // at the end of the pass. The arguments come in the order parent window, title, options.
        dbus_message_iter_get_basic(&args, &text);
        seen.parent = text;
        dbus_message_iter_next(&args);
        dbus_message_iter_get_basic(&args, &text);
        seen.title = text;
        dbus_message_iter_next(&args);
        std::string token;
        // The options are a dictionary in no fixed order, each entry holding a key and then a
        // variant, so the walk goes by key and passes over those it does not need.
        for (dbus_message_iter_recurse(&args, &dict); dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
             dbus_message_iter_next(&dict)) {
            DBusMessageIter entry, value;
            dbus_message_iter_recurse(&dict, &entry);
            const char* key = nullptr;
            dbus_message_iter_get_basic(&entry, &key);
            dbus_message_iter_next(&entry);
            dbus_message_iter_recurse(&entry, &value);
            const std::string k = key;
            if (k == "handle_token") {
                dbus_message_iter_get_basic(&value, &text);
                token = text;
            } else if (k == "directory") {
                dbus_bool_t b = FALSE;
                dbus_message_iter_get_basic(&value, &b);
                seen.directory = b;
            } else if (k == "current_folder") {
                DBusMessageIter bytes;
                dbus_message_iter_recurse(&value, &bytes);
                const char* data = nullptr;
                int n = 0;
                // Taken with its length and not as a C string, which keeps the closing zero byte.
                dbus_message_iter_get_fixed_array(&bytes, &data, &n);
                seen.current_folder.assign(data, std::size_t(n));
            }
        }
        // The request's path is made from the caller's bus name and token: the colon is skipped
        // and dots become underscores, so ":1.5" gives "1_5". The caller can work out the same
        // path beforehand and listen there before the reply arrives.
        std::string sender = dbus_message_get_sender(call) + 1;
        for (char& c : sender)
            if (c == '.') c = '_';
        const std::string handle = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
        // The reply carrying the request's path goes out first and the answer follows as a signal
        // from that path, the portal's two-step form.
        DBusMessage* reply = dbus_message_new_method_return(call);
        const char* handle_text = handle.c_str();
        dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &handle_text, DBUS_TYPE_INVALID);
        dbus_connection_send(bus, reply, nullptr);
        dbus_message_unref(reply);

        DBusMessage* signal = dbus_message_new_signal(handle.c_str(), "org.freedesktop.portal.Request", "Response");
        DBusMessageIter out, results, entry, variant, uris;
        // The signal holds the response number and a dictionary with one entry, uris, whose
        // variant is an array of strings. Containers have to be closed in the reverse order of
        // opening.
        dbus_message_iter_init_append(signal, &out);
        dbus_message_iter_append_basic(&out, DBUS_TYPE_UINT32, &response);
        dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "{sv}", &results);
        dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        const char* key = "uris";
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
        dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &uris);
        const char* uri_text = uri.c_str();
        dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &uri_text);
        dbus_message_iter_close_container(&variant, &uris);
        dbus_message_iter_close_container(&entry, &variant);
        dbus_message_iter_close_container(&results, &entry);
        dbus_message_iter_close_container(&out, &results);
        dbus_connection_send(bus, signal, nullptr);
        dbus_message_unref(signal);
        // Sending only queues the messages; without this, the reply and the signal could be lost
        // when the connection is closed below.
        dbus_connection_flush(bus);
        dbus_message_unref(call);
        answered = true;
    }
    // Fails if the time ran out or the connection dropped before an OpenFile call came.
    EXPECT_TRUE(answered);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return seen;
}

TEST(FolderDialog, FileUrisBecomePaths) {
    // The escapes are decoded byte by byte: %20 is a blank, and %C3%9C together are the UTF-8 form
    // of Ü.
    EXPECT_EQ(platform::path_of_file_uri("file:///home/a/Caps%20here/%C3%9Cber"), fs::path("/home/a/Caps here/Über"));
    EXPECT_EQ(platform::path_of_file_uri("file://localhost/srv/x"), fs::path("/srv/x"));
    // Each of these gives an empty path: another scheme, an escape cut short, one that is not
    // hexadecimal, an escaped zero byte, which would end the path early, and a host with no path
    // after it.
    for (const char* bad : {"http://x/y", "file:///a%2", "file:///a%zz", "file:///a%00b", "file://host"})
        EXPECT_EQ(platform::path_of_file_uri(bad), fs::path()) << bad;
}

TEST(FolderDialog, ThePortalIsAskedFirstAndItsAnswerTaken) {
    Folder dir;
    // Made before PATH is narrowed, since dbus-daemon would not be found afterwards.
    const PrivateBus bus(dir);
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon absent";
    // Present although the portal should answer, so that a chooser turning to zenity too early
    // would be caught by its answer or its .args file.
    stand_in(dir, "zenity", "echo /from/zenity");
    const EnvFor path("PATH", (dir.path / "bin").string());
    const EnvFor address("DBUS_SESSION_BUS_ADDRESS", bus.address());
    const fs::path start = dir.path / "start";
    struct Case {
        std::uint32_t response;
        std::string uri;
        Outcome outcome;
        fs::path folder;
    };
    // Response 0 means chosen and 1 cancelled. A chosen place that is not a local file, such as
    // the smb address, cannot become a path and counts as cancelled, with no second chooser shown.
    for (const Case& c : {Case{0, "file:///tmp/Caps%20here", Outcome::chosen, "/tmp/Caps here"},
                          Case{1, "", Outcome::cancelled, {}}, Case{0, "smb://x/y", Outcome::cancelled, {}}}) {
        std::promise<void> ready;
        // The lambda refers to the loop's own variables. That holds because get() below waits for
        // the thread before the pass ends.
        std::future<PortalCall> seen =
            std::async(std::launch::async, [&] { return serve_portal(bus.address(), c.response, c.uri, ready); });
        ready.get_future().wait();
        const platform::FolderChoice choice = platform::choose_folder_on_desktop(kTitle, start, nullptr);
        const PortalCall call = seen.get();
        EXPECT_EQ(choice.outcome, c.outcome) << c.uri;
        EXPECT_EQ(choice.folder, c.folder);
        EXPECT_EQ(call.title, kTitle);
        EXPECT_TRUE(call.directory);
        EXPECT_EQ(call.current_folder, start.string() + std::string(1, '\0'));
    }
    EXPECT_FALSE(fs::exists(dir.path / "bin" / "zenity.args"));  // the portal answered: no program ran

    // A bus without a portal: zenity shows the chooser.
    const platform::FolderChoice choice = platform::choose_folder_on_desktop(kTitle, start, nullptr);
    // The last fake portal has closed its connection, so the bus can be reached but nobody owns
    // the portal's name, and the next chooser takes over.
    EXPECT_EQ(choice.outcome, Outcome::chosen);
    EXPECT_EQ(choice.folder, fs::path("/from/zenity"));
}

TEST(FolderDialog, WithoutAPortalZenityThenKdialogAreRun) {
    Folder dir;
    const EnvFor path("PATH", (dir.path / "bin").string());
    const EnvFor address("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir.path / "no_bus").string());
    // Points away from the user's own runtime folder, where a session bus usually has its socket,
    // so no real portal can open a dialog during the test.
    const EnvFor runtime("XDG_RUNTIME_DIR", dir.path.string());
    const fs::path start = dir.path / "start";
    // The start folder ends in a slash for zenity, which marks it as a folder to open and not a
    // file name to suggest; kdialog gets it without one.
    const std::string zenity_args = "--file-selection\n--directory\n--title=" + std::string(kTitle) +
                                    "\n--filename=" + start.string() + "/\n";
    const std::string kdialog_args = "--title\n" + std::string(kTitle) + "\n--getexistingdirectory\n" + start.string() + "\n";

    // The bin folder is still empty, so neither program is found and the result is unavailable,
    // which is kept apart from a cancelled dialog.
    EXPECT_EQ(platform::choose_folder_on_desktop(kTitle, start, nullptr).outcome, Outcome::unavailable);

    stand_in(dir, "kdialog", "echo '/from/kdialog'");
    // The printed path has blanks and ends in a newline: the blanks must survive and the newline
    // must go.
    stand_in(dir, "zenity", "printf '/from/zenity with blanks\\n'");
    platform::FolderChoice choice = platform::choose_folder_on_desktop(kTitle, start, nullptr);
    EXPECT_EQ(choice.outcome, Outcome::chosen);
    EXPECT_EQ(choice.folder, fs::path("/from/zenity with blanks"));
    EXPECT_EQ(read_text(dir.path / "bin" / "zenity.args"), zenity_args);
    // Both programs were there, so the absent file shows that zenity comes first and that its
    // answer ends the search.
    EXPECT_FALSE(fs::exists(dir.path / "bin" / "kdialog.args"));

    // Exit status 1 is the user's decision and final: asking again through kdialog would put a
    // second dialog in front of someone who has just closed one.
    stand_in(dir, "zenity", "exit 1");  // the user cancelled
    EXPECT_EQ(platform::choose_folder_on_desktop(kTitle, start, nullptr).outcome, Outcome::cancelled);
    EXPECT_FALSE(fs::exists(dir.path / "bin" / "kdialog.args"));

    // Status 255 is no answer from the user, so here the search goes on to kdialog, whose
    // arguments are checked as well.
    stand_in(dir, "zenity", "exit 255");  // it could not show its dialog
    choice = platform::choose_folder_on_desktop(kTitle, start, nullptr);
    EXPECT_EQ(choice.outcome, Outcome::chosen);
    EXPECT_EQ(choice.folder, fs::path("/from/kdialog"));
    EXPECT_EQ(read_text(dir.path / "bin" / "kdialog.args"), kdialog_args);
}

}  // namespace
}  // namespace pel
