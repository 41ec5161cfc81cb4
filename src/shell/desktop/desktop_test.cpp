// The GTK-free parts of the platform plugins: the window-state record and its file, the
// second-launch message and its listener (real sockets), the shortcut key table and the private
// folder checks.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/desktop/private_dir.h"
#include "shell/desktop/second_launch_listener.h"
#include "shell/desktop/second_launch_message.h"
#include "shell/desktop/notification_text.h"
#include "shell/desktop/shortcut_keys.h"
#include "shell/desktop/window_state_file.h"
#include "util/temp_dir_for_tests.h"

namespace tovi::shell::desktop {
namespace {

namespace fs = std::filesystem;

// Creates a unique folder under the system temporary folder and removes it with everything in it
// when the test ends.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "tovi-plugins-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    // Ownership rights are given back first, so a test that changed the folder's mode does not
    // stop removal. Errors are ignored during cleanup.
    fs::permissions(path_, fs::perms::owner_all, ignored);
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Counts only the folder's direct entries. Tests use it to show that no temporary file was left
// behind.
std::size_t entries_in(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// ---- window state record ----

TEST(WindowStateFile, RoundTripsEveryPropertyAndLeavesAbsentOnesOut) {
  // Fills one record positionally and gives the other only width and height, so the text can show
  // which members are left out.
  WindowStates states;
  states["tovi"] = WindowStateRecord{1280.5, 720, -40, 10, true, false, true, false};
  states["tovi-1"].width = 400;
  states["tovi-1"].height = 300;
  const std::string text = serialize_window_states(states);
  // The key's position must equal the position of the whole expected member text. So "tovi-1"
  // holds exactly width and height, written as 400.0 and 300.0, with no absent members.
  EXPECT_EQ(text.find("\"tovi-1\":{\"width\":400.0,\"height\":300.0}"), text.find("\"tovi-1\""));
  auto read = parse_window_states(text);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, states);
}

TEST(WindowStateFile, SkipsUnknownMembers) {
  // An unknown member, even one with nested content, is skipped, and an absent member stays unset.
  auto read = parse_window_states(R"({"tovi":{"width":10,"height":20,"prev_x":5,"extra":{"a":[1]}}})");
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->at("tovi").width, 10);
  EXPECT_FALSE(read->at("tovi").x.has_value());
}

class InvalidWindowStates : public testing::TestWithParam<const char*> {};

// Not JSON, or not a map of window states: nothing in it can be told apart.
TEST_P(InvalidWindowStates, AreRefusedWithAPosition) {
  // Each document must fail as a whole with an error giving a position.
  auto read = parse_window_states(GetParam());
  ASSERT_FALSE(read.ok());
  EXPECT_NE(read.error().find(" at line "), std::string::npos) << read.error();
}

INSTANTIATE_TEST_SUITE_P(Documents, InvalidWindowStates,
                         testing::Values("[]", "7", "{\"tovi\":{}} trailing", "{\"tovi\":{\"width\":10,}}", "{",
                                         "{\"tovi\":{\"width\":1e9", "{\"tovi\":[1,}"));

// One window's record holding `record`, beside another window's good one.
struct BadPart {
  const char* name;
  const char* record;
  // Set to what must survive of the bad record, or left empty when the whole window must be
  // dropped.
  std::optional<WindowStateRecord> kept;  // what is left of the record; none when it goes as a whole
  const char* ignored;                    // the name of what is left out
  // Lets gtest print the case by its name instead of raw bytes.
  friend void PrintTo(const BadPart& part, std::ostream* out) { *out << part.name; }
};

class BadWindowStateParts : public testing::TestWithParam<BadPart> {};

TEST_P(BadWindowStateParts, CostOnlyThemselves) {
  const auto& c = GetParam();
  // The bad record comes first, so the good window after it shows that parsing carries on past the
  // damage.
  const std::string text = std::string(R"({"tovi-1":)") + c.record + R"(,"tovi":{"width":800,"height":600,"x":-5}})";
  std::vector<IgnoredPart> ignored;
  auto read = parse_window_states(text, &ignored);
  ASSERT_TRUE(read.ok()) << read.error();
  WindowStateRecord good;
  good.width = 800;
  good.height = 600;
  good.x = -5;
  EXPECT_EQ(read->at("tovi"), good);
  EXPECT_EQ(read->count("tovi-1"), c.kept ? 1u : 0u);
  if (c.kept && read->count("tovi-1")) {
    EXPECT_EQ(read->at("tovi-1"), *c.kept);
  }
  // Exactly one ignored part, named as the case expects, with a reason that gives a line and
  // column.
  ASSERT_EQ(ignored.size(), 1u);
  EXPECT_EQ(ignored[0].name, c.ignored);
  EXPECT_NE(ignored[0].reason.find(" at line 1 column "), std::string::npos) << ignored[0].reason;
  // The next save keeps what was read.
  auto again = parse_window_states(serialize_window_states(*read));
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(*again, *read);
}

WindowStateRecord with_height(double height) {
  WindowStateRecord record;
  record.height = height;
  return record;
}

// A bad value costs only its own member, as with the three width cases that keep height 300. A
// negative height leaves an empty record, while a record that is not an object drops the whole
// window.
INSTANTIATE_TEST_SUITE_P(
    Records, BadWindowStateParts,
    testing::Values(
        BadPart{"WidthBeyondAnyScreen", R"({"width":1e9,"height":300})", with_height(300), "`width` of window \"tovi-1\""},
        BadPart{"WidthAsText", R"({"width":"800","height":300})", with_height(300), "`width` of window \"tovi-1\""},
        BadPart{"ZeroWidth", R"({"width":0,"height":300})", with_height(300), "`width` of window \"tovi-1\""},
        BadPart{"NegativeHeight", R"({"height":-5})", WindowStateRecord{}, "`height` of window \"tovi-1\""},
        BadPart{"PlaceFarOff", R"({"x":1e300,"height":300})", with_height(300), "`x` of window \"tovi-1\""},
        BadPart{"FlagAsNumber", R"({"maximized":1,"height":300})", with_height(300),
                "`maximized` of window \"tovi-1\""},
        BadPart{"RecordAsList", R"([800,600])", std::nullopt, "window \"tovi-1\""},
        BadPart{"RecordAsNull", "null", std::nullopt, "window \"tovi-1\""}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(WindowStateFile, ALabelIsNamedOnOneLine) {
  std::vector<IgnoredPart> ignored;
  auto read = parse_window_states(R"({"a\nb":{"width":-1}})", &ignored);
  ASSERT_TRUE(read.ok()) << read.error();
  ASSERT_EQ(ignored.size(), 1u);
  // The newline inside the label is written as an escape, so the message stays on one line.
  EXPECT_EQ(ignored[0].name, "`width` of window \"a\\nb\"");
}

TEST(WindowStateFile, MissingFileReadsAsNoStatesAndOtherFailuresNameTheFile) {
  TempFolder temp;
  // A file that does not exist is no saved state, not an error.
  auto missing = read_window_state_file(temp.path() / ".window-state.json");
  ASSERT_TRUE(missing.ok());
  EXPECT_TRUE(missing->empty());

  const auto corrupt = temp.path() / "corrupt.json";
  std::ofstream(corrupt) << "\xff\xfe garbage";
  auto bad = read_window_state_file(corrupt);
  ASSERT_FALSE(bad.ok());
  // Any other failure begins with the file's path followed by ": ".
  EXPECT_EQ(bad.error().rfind(corrupt.string() + ": ", 0), 0u) << bad.error();

  const auto huge = temp.path() / "huge.json";
  std::ofstream(huge) << "{";
  // Padding a file beyond kMaxWindowStateFileSize must be refused as too large, without any
  // attempt to parse it.
  fs::resize_file(huge, kMaxWindowStateFileSize + 1);
  auto too_large = read_window_state_file(huge);
  ASSERT_FALSE(too_large.ok());
  EXPECT_NE(too_large.error().find("too large"), std::string::npos);

  // A folder in the file's place is an error too.
  auto folder = read_window_state_file(temp.path());
  EXPECT_FALSE(folder.ok());
}

TEST(WindowStateFile, WritesIntoANewFolderAndReadsBack) {
  TempFolder temp;
  // The parent folder does not exist yet, so the write must create it.
  const auto file = temp.path() / "com.example.app" / ".window-state.json";
  WindowStates states;
  states["tovi"].width = 800;
  states["tovi"].height = 600;
  ASSERT_TRUE(write_window_state_file(file, states).ok());
  auto read = read_window_state_file(file);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, states);
  EXPECT_EQ(entries_in(file.parent_path()), 1u);  // no temporary file left
}

TEST(WindowStateFile, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  TempFolder temp;
  // A folder in the file's place: the final rename fails after the temporary was written.
  const auto blocked = temp.path() / ".window-state.json";
  fs::create_directory(blocked);
  std::ofstream(blocked / "keep") << "old";
  WindowStates states;
  states["tovi"].width = 1;
  EXPECT_FALSE(write_window_state_file(blocked, states).ok());
  // The existing content under the blocked path is left untouched.
  EXPECT_EQ(util::read_file_for_tests(blocked / "keep"), "old");
  // Only the blocked folder remains, so the temporary written before the failed rename was
  // removed.
  EXPECT_EQ(entries_in(temp.path()), 1u);
}

// ---- second-launch message ----

TEST(SecondLaunchMessage, RoundTripsArgumentsThatAreNotText) {
  // The arguments include an empty one and one holding a NUL and a byte that is not valid UTF-8.
  // The three-argument string constructor keeps the embedded NUL.
  SecondLaunch launch{{"/usr/bin/tovi-melowyn", "", std::string("\xff\0x", 3), "--flag=a b"}, "/home/u/dir"};
  auto encoded = encode_second_launch(launch);
  ASSERT_TRUE(encoded.ok());
  const auto* prefix = reinterpret_cast<const unsigned char*>(encoded->data());
  // The first four bytes hold the body's length, and decode_second_launch is given the body
  // without them.
  ASSERT_EQ(read_length_prefix(prefix), encoded->size() - 4);
  auto decoded = decode_second_launch(std::string_view(*encoded).substr(4));
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  EXPECT_EQ(*decoded, launch);
}

// A launch without a token is sent as earlier versions sent it; the token follows the folder.
TEST(SecondLaunchMessage, CarriesTheActivationTokenOnlyWhenThereIsOne) {
  const SecondLaunch without{{"tovi"}, "/home"};
  SecondLaunch with = without;
  with.activation_token = "launcher-7_TIME99";
  const std::string plain = encode_second_launch(without).value();
  const std::string tagged = encode_second_launch(with).value();
  // Pins the exact bytes of a message without a token, so any change to the layout shows up here.
  EXPECT_EQ(plain, std::string("\0\0\0\x15\0\0\0\x01\0\0\0\x04tovi\0\0\0\x05/home", 25));
  // With a token, the body is the tokenless body followed by a four-byte field and then the
  // token's text.
  EXPECT_EQ(tagged.substr(4), plain.substr(4) + std::string("\0\0\0\x11", 4) + with.activation_token);
  for (const auto& [encoded, launch] : {std::pair{plain, without}, std::pair{tagged, with}}) {
    auto decoded = decode_second_launch(std::string_view(encoded).substr(4));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(*decoded, launch);
  }
}

TEST(SecondLaunchMessage, RefusesBodiesThatDoNotAddUp) {
  const std::string good = *encode_second_launch(SecondLaunch{{"a", "bc"}, "/d"});
  // Decoding takes the body without the four-byte length prefix, so each damaged case is built
  // from the body.
  const std::string body = good.substr(4);
  const std::string cases[] = {
      "",                                         // no count
      body.substr(0, body.size() - 1),            // folder cut short
      body + "x",                                 // a byte left over
      std::string("\0\0\0\1\xff\xff\xff\xff", 8),  // argument longer than the body
      std::string("\xff\xff\xff\xff", 4),          // absurd argument count
      std::string("\0\0\0\0", 4),                 // no folder
  };
  // Every malformed body must be refused rather than partly decoded.
  for (const auto& bad : cases) {
    EXPECT_FALSE(decode_second_launch(bad).ok()) << testing::PrintToString(bad);
  }
}

TEST(SecondLaunchMessage, RefusesToEncodeBeyondTheLimits) {
  // One argument as long as the whole body limit already goes over the limit once its length field
  // is counted.
  EXPECT_FALSE(encode_second_launch(SecondLaunch{{std::string(kMaxSecondLaunchBody, 'a')}, "/"}).ok());
  // One more argument than the limit, even though each argument is empty.
  EXPECT_FALSE(encode_second_launch(SecondLaunch{std::vector<std::string>(kMaxSecondLaunchArgs + 1), "/"}).ok());
}

// ---- shortcut keys ----

struct AcceleratorCase {
  std::uint32_t modifiers;
  const char* key;
  // Expected accelerator text, or nullptr when the key name must be refused.
  const char* accelerator;  // nullptr: no such key
};

class ShortcutAccelerators : public testing::TestWithParam<AcceleratorCase> {};

TEST_P(ShortcutAccelerators, NameTheKeyAsX11Does) {
  const auto& param = GetParam();
  // A success must give the exact accelerator, and a failure must give an error quoting the key
  // name.
  auto accelerator = keybinder_accelerator(Shortcut::make(param.modifiers, param.key));
  if (!param.accelerator) {
    ASSERT_FALSE(accelerator.ok());
    EXPECT_EQ(accelerator.error(), std::string("no key named '") + param.key + "'");
  } else {
    ASSERT_TRUE(accelerator.ok()) << accelerator.error();
    EXPECT_EQ(*accelerator, param.accelerator);
  }
}

namespace mod = shortcut_modifier;
INSTANTIATE_TEST_SUITE_P(
    Keys, ShortcutAccelerators,
    testing::Values(AcceleratorCase{mod::kControl | mod::kShift, "KeyA", "<Shift><Control>a"},
                    AcceleratorCase{mod::kAlt | mod::kSuper, "Digit7", "<Alt><Super>7"},
                    AcceleratorCase{0, "F12", "F12"}, AcceleratorCase{0, "F24", "F24"},
                    AcceleratorCase{mod::kControl, "ArrowUp", "<Control>Up"},
                    AcceleratorCase{0, "NUMPAD0", "KP_0"}, AcceleratorCase{0, "Space", "space"},
                    AcceleratorCase{0, "Backquote", "grave"}, AcceleratorCase{0, "Enter", "Return"},
                    AcceleratorCase{0, "F0", nullptr}, AcceleratorCase{0, "F25", nullptr},
                    AcceleratorCase{0, "F07", nullptr}, AcceleratorCase{0, "Key", nullptr},
                    AcceleratorCase{0, "KeyAB", nullptr}, AcceleratorCase{0, "", nullptr},
                    AcceleratorCase{0, "Hyper", nullptr}));

// ---- second-launch listener ----

class Listener : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = SecondLaunchListener::start(
        socket_, [this](SecondLaunch launch) {
          std::lock_guard lock(mutex_);
          received_.push_back(std::move(launch));
        },
        ListenerLimits{std::chrono::milliseconds(400), 4, std::chrono::milliseconds(50)});
    ASSERT_TRUE(started.ok()) << started.error();
    listener_ = std::move(*started);
  }

  // A connected socket, or -1; non-blocking so a full backlog fails at once.
  int connect_to_it(bool blocking) const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | (blocking ? 0 : SOCK_NONBLOCK), 0);
    // Returns the connected socket, or -1 after closing the unused one when the connection fails.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    ::close(fd);
    return -1;
  }

  // Sends a launch and waits up to three seconds for the confirmation byte.
  bool hand_over(const SecondLaunch& launch) const {
    const int fd = connect_to_it(true);
    if (fd < 0) return false;
    timeval limit{3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    const std::string message = encode_second_launch(launch).value();
    char done = 0;
    // Confirmed only when the whole message goes out in one send and a single byte equal to 1
    // comes back. MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
    const bool confirmed = ::send(fd, message.data(), message.size(), MSG_NOSIGNAL) ==
                               static_cast<ssize_t>(message.size()) &&
                           ::read(fd, &done, 1) == 1 && done == 1;
    ::close(fd);
    return confirmed;
  }

  std::vector<SecondLaunch> received() {
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock.
    return received_;
  }

  // Declared before socket_ so it exists when socket_ is built from its path. Because it is
  // declared before listener_, it is also destroyed after the listener stops.
  TempFolder temp_;
  fs::path socket_ = temp_.path() / "instance.sock";
  std::unique_ptr<SecondLaunchListener> listener_;
  std::mutex mutex_;
  std::vector<SecondLaunch> received_;
};

TEST_F(Listener, ServesALaunchPastMoreIdleConnectionsThanItKeeps) {
  std::vector<int> idle;
  for (int i = 0; i < 16; ++i) {
    // Non-blocking connects that fail once the backlog is full are simply not kept.
    if (const int fd = connect_to_it(false); fd >= 0) idle.push_back(fd);
  }
  // One that stops half-way through its message.
  const int half = connect_to_it(true);
  ASSERT_GE(half, 0);
  // Sends only two bytes of a length prefix, then stalls.
  ASSERT_EQ(::send(half, "\0\0", 2, MSG_NOSIGNAL), 2);

  // Served one at a time, the idle ones alone would take longer than the sender waits.
  const SecondLaunch launch{{"tovi", "--flag"}, "/home"};
  EXPECT_TRUE(hand_over(launch));
  // Exactly one launch is delivered: the idle and stalled connections contribute none.
  EXPECT_EQ(received(), std::vector<SecondLaunch>{launch});

  // The stalled one runs out of time and is closed without a confirmation.
  timeval limit{3, 0};
  ::setsockopt(half, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  char answer = 0;
  // A read of 0 is end of stream: the listener closed the stalled connection without sending a
  // confirmation byte.
  EXPECT_EQ(::read(half, &answer, 1), 0);
  ::close(half);
  for (const int fd : idle) ::close(fd);
}

TEST_F(Listener, TakesItsPathBackAndRemovesOnlyItsOwnSocket) {
  fs::remove(socket_);
  // Replaces the listener's socket with a plain file, then retries until the listener has put a
  // socket of its own back at the path.
  std::ofstream(socket_) << "planted";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool reached = false;
  while (!reached && std::chrono::steady_clock::now() < until) {
    reached = hand_over(SecondLaunch{{"again"}, "/"});
    if (!reached) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(reached);
  // The planted file was moved aside, not deleted.
  std::size_t moved = 0;
  for (const auto& entry : fs::directory_iterator(temp_.path())) {
    // Moved-aside files carry this name prefix, and each must still hold the planted text.
    if (entry.path().filename().string().starts_with("instance.sock.foreign-")) {
      EXPECT_EQ(util::read_file_for_tests(entry.path()), "planted");
      ++moved;
    }
  }
  EXPECT_EQ(moved, 1u);

  listener_.reset();
  // symlink_status also sees a dangling link, so nothing at all may remain at the path after the
  // listener stops.
  EXPECT_FALSE(fs::exists(fs::symlink_status(socket_)));
}

// Another process's socket at the path (put there after this listener last looked) is not this
// listener's to remove when it stops.
TEST(ListenerShutdown, LeavesASocketThatIsNotItsOwn) {
  TempFolder temp;
  const fs::path path = temp.path() / "instance.sock";
  auto listener = SecondLaunchListener::start(path, [](SecondLaunch) {},
                                              ListenerLimits{std::chrono::milliseconds(400), 4, std::chrono::hours(1)});
  ASSERT_TRUE(listener.ok()) << listener.error();

  // Removes the listener's socket and binds a different one at the same path, recording its inode.
  ASSERT_TRUE(fs::remove(path));
  const int foreign = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::bind(foreign, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  struct stat planted {};
  ASSERT_EQ(::lstat(path.c_str(), &planted), 0);

  listener->reset();
  struct stat after {};
  EXPECT_EQ(::lstat(path.c_str(), &after), 0) << "the foreign socket was removed";
  // The same inode after shutdown shows that the foreign socket was neither removed nor replaced.
  EXPECT_EQ(after.st_ino, planted.st_ino);
  ::close(foreign);
}

// ---- private folder ----

TEST(PrivateFolder, TrustsOnlyAClosedFolderOfThisUser) {
  TempFolder temp;
  const auto closed = temp.path() / "closed";
  const auto open = temp.path() / "open";
  const auto link = temp.path() / "link";
  ASSERT_EQ(::mkdir(closed.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
  // mkdir's mode is reduced by the umask, so chmod sets the open folder's mode exactly.
  ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
  fs::create_directory_symlink(closed, link);
  std::ofstream(temp.path() / "file") << "x";

  EXPECT_TRUE(check_private_folder(closed).ok());
  EXPECT_FALSE(check_private_folder(open).ok());
  // A link to a private folder is still refused, as are a file and a missing path.
  EXPECT_FALSE(check_private_folder(link).ok());
  EXPECT_FALSE(check_private_folder(temp.path() / "file").ok());
  EXPECT_FALSE(check_private_folder(temp.path() / "missing").ok());
}

TEST(PrivateFolder, UsesTheRuntimeFolderOnlyWhenItIsPrivate) {
  TempFolder temp;
  const auto runtime = temp.path() / "runtime";
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string restore = saved ? saved : "";
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // Points XDG_RUNTIME_DIR at a private folder. The app id's slashes become underscores, so the
  // result stays one name inside it.
  auto folder = private_runtime_dir("com.example/../app");
  ASSERT_TRUE(folder.ok()) << folder.error();
  EXPECT_EQ(*folder, runtime / "com.example_.._app");
  EXPECT_TRUE(check_private_folder(*folder).ok());

  ::chmod(runtime.c_str(), 0777);
  auto fallback = private_runtime_dir("com.example.app");
  ASSERT_TRUE(fallback.ok()) << fallback.error();
  EXPECT_EQ(fallback->parent_path(), fs::path("/tmp"));
  EXPECT_TRUE(check_private_folder(*fallback).ok());
  fs::remove(*fallback);
  // Restores the variable, or removes it if it was unset before.
  if (saved) ::setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
  else ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(PrivateFolder, SafeFileNamesStayOneName) {
  // Slashes and spaces become underscores, while "..", and an empty name, both become "app".
  EXPECT_EQ(safe_file_name("com.tovi.melowyn"), "com.tovi.melowyn");
  EXPECT_EQ(safe_file_name("a/b c"), "a_b_c");
  EXPECT_EQ(safe_file_name(".."), "app");
  EXPECT_EQ(safe_file_name(""), "app");
}

// ---- notification text ----

TEST(NotificationMarkup, EscapesWhatAServerWouldReadAsMarkupAndNothingElse) {
  // Angle brackets and ampersands are escaped, while quotes, apostrophes and semicolons pass
  // through.
  EXPECT_EQ(escape_notification_markup("<a href=\"https://phish.example/\">bank</a> & 'co' > ;"),
            "&lt;a href=\"https://phish.example/\"&gt;bank&lt;/a&gt; &amp; 'co' &gt; ;");
  // Existing entities are escaped again, so the text shows exactly as typed.
  EXPECT_EQ(escape_notification_markup("&amp; stays as typed"), "&amp;amp; stays as typed");
  // NUL and multi-byte UTF-8 bytes pass through unchanged.
  EXPECT_EQ(escape_notification_markup(std::string_view("a\0b\xC3\xA9", 5)), std::string_view("a\0b\xC3\xA9", 5));
}

}  // namespace
}  // namespace tovi::shell::desktop
