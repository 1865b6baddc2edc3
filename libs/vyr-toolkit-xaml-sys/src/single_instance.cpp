// One instance per application id. The first instance holds a lock file and
// listens on a local socket in the user's runtime folder; a later instance sends
// it its arguments and exits. Only peers of the same user are heard.
//
// Wire format: "VYR1", the payload length as 4 bytes big-endian, the payload
// (the arguments in UTF-8, one NUL between arguments); the receiver answers one
// byte, 1 when it took the arguments.

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "shell.hpp"
#include "vyr/xaml/entry_guard.hpp"

namespace vyr::xaml {
namespace {

constexpr char kTag[4] = {'V', 'Y', 'R', '1'};
constexpr uint32_t kMaxPayload = 16u << 20;
constexpr int kConnectAttempts = 50;
constexpr int kAnswerTimeoutMs = 5000;

// A hand-over arrives whole within the time the sender waits for its answer;
// one that stalls is dropped then. The ones arriving together hold at most
// two whole payloads: past that, the one that would pass it is refused.
HandOverLimits limits;
static_assert(HandOverLimits{}.pending_bytes_most == 2 * (qsizetype{kMaxPayload} + 8));
qsizetype pending_bytes = 0;  // held by hand-overs still arriving, UI thread

// What one hand-over holds, counted against the bound while it lives.
class Pending {
public:
    ~Pending() { pending_bytes -= bytes.size(); }
    // False, with nothing taken, when the more bytes would pass the bound.
    bool take(const QByteArray& more) {
        if (pending_bytes + more.size() > limits.pending_bytes_most) return false;
        bytes.append(more);
        pending_bytes += more.size();
        return true;
    }
    // Ends the hand-over: nothing held any more, the answer is on its way.
    void drop() {
        pending_bytes -= bytes.size();
        bytes = QByteArray();
        answered = true;
    }
    QByteArray bytes;
    bool answered = false;
};

VyrForwardFn forward_callback = nullptr;
std::deque<std::string>& kept_lines() {
    static std::deque<std::string> lines;
    return lines;
}

QLockFile* instance_lock = nullptr;
QLocalServer* instance_server = nullptr;

// "<runtime>/vyr": created private; refused when it is not a folder of ours with
// user-only access.
QString private_folder() {
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) return {};
    QByteArray path = QFile::encodeName(runtime + "/vyr");
    ::mkdir(path.constData(), 0700);
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0) return {};
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return {};
    if ((info.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0) return {};
    return QFile::decodeName(path);
}

QString id_hash(std::string_view app_id) {
    QByteArray digest = QCryptographicHash::hash(QByteArray(app_id.data(), static_cast<qsizetype>(app_id.size())),
                                                 QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(32));
}

bool is_relative_path(const std::string& argument) {
    if (argument.empty() || argument.find("://") != std::string::npos) return false;
    return argument.front() != '/';
}

std::string absolute(const std::string& argument) {
    QString path = QString::fromUtf8(argument.data(), static_cast<qsizetype>(argument.size()));
    return QDir::cleanPath(QDir::current().absoluteFilePath(path)).toStdString();
}

// This process's arguments after the program name, with the paths among them
// made absolute against this process's working folder.
std::string own_arguments() {
    QFile file("/proc/self/cmdline");
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray all = file.readAll();
    if (all.endsWith('\0')) all.chop(1);
    std::vector<std::string> arguments;
    for (const QByteArray& piece : all.split('\0'))
        arguments.emplace_back(piece.constData(), static_cast<std::size_t>(piece.size()));
    if (!arguments.empty()) arguments.erase(arguments.begin());
    bool all_values = false;
    bool next_value = false;
    for (std::string& argument : arguments) {
        bool value = all_values || next_value || argument.empty() || argument.front() != '-';
        next_value = false;
        if (value) {
            if (is_relative_path(argument)) argument = absolute(argument);
            continue;
        }
        if (argument == "--vyr-open-files") all_values = true;
        else if (argument == "--vyr-open-url" || argument == "--vyr-open-file") next_value = true;
    }
    std::string payload;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) payload.push_back('\0');
        payload += arguments[i];
    }
    return payload;
}

QByteArray message_for(const std::string& payload) {
    QByteArray message(kTag, 4);
    uint32_t length = static_cast<uint32_t>(payload.size());
    for (int shift = 24; shift >= 0; shift -= 8) message.push_back(static_cast<char>((length >> shift) & 0xFF));
    message.append(payload.data(), static_cast<qsizetype>(payload.size()));
    return message;
}

bool same_user(QLocalSocket* socket) {
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    int fd = static_cast<int>(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return credentials.uid == ::geteuid();
}

void answer(QLocalSocket* socket, char value) {
    socket->write(&value, 1);
    socket->flush();
    socket->disconnectFromServer();
}

void serve(QLocalSocket* socket) {
    if (!same_user(socket)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    auto pending = std::make_shared<Pending>();
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(limits.deadline_ms, socket, [socket, pending] {
        if (!pending->answered) diagnostic_text("a second instance did not hand its arguments over in time");
        pending->drop();
        socket->abort();
        socket->deleteLater();
    });
    auto read = [socket, pending] {
        entry_guard([&] {
            if (!pending->take(socket->readAll())) {
                diagnostic_text("second instances are handing over more than they may hold together");
                pending->drop();
                answer(socket, 0);
                return;
            }
            const QByteArray& buffer = pending->bytes;
            if (buffer.size() < 8) return;
            if (std::memcmp(buffer.constData(), kTag, 4) != 0) {
                pending->drop();
                answer(socket, 0);
                return;
            }
            uint32_t length = 0;
            for (int i = 4; i < 8; ++i) length = (length << 8) | static_cast<unsigned char>(buffer[i]);
            if (length > kMaxPayload) {
                pending->drop();
                answer(socket, 0);
                return;
            }
            if (static_cast<uint32_t>(buffer.size() - 8) < length) return;
            std::string payload(buffer.constData() + 8, length);
            pending->drop();
            answer(socket, 1);
            deliver_forwarded(std::move(payload));
        });
    };
    QObject::connect(socket, &QLocalSocket::readyRead, socket, read);
    if (socket->bytesAvailable() > 0) read();
}

void call_forward(const std::string& bytes) { forward_callback(bytes.data(), static_cast<uint32_t>(bytes.size())); }

int32_t claim(std::string_view app_id) {
    if (app_id.empty()) return 1;
    if (instance_lock != nullptr) return 1;
    if (ensure_application() == nullptr) return 1;
    QString folder = private_folder();
    if (folder.isEmpty()) return 1;
    QString base = folder + "/instance-" + id_hash(app_id);
    auto lock = std::make_unique<QLockFile>(base + ".lock");
    lock->setStaleLockTime(0);
    QString socket_name = base + ".sock";
    if (lock->tryLock(0)) {
        // First instance: a socket left by a crashed one is ours to replace.
        QLocalServer::removeServer(socket_name);
        auto* server = new QLocalServer;
        server->setSocketOptions(QLocalServer::UserAccessOption);
        if (!server->listen(socket_name)) {
            delete server;
            instance_lock = lock.release();
            return 1;
        }
        QObject::connect(server, &QLocalServer::newConnection, server, [server] {
            entry_guard([&] {
                while (QLocalSocket* socket = server->nextPendingConnection()) serve(socket);
            });
        });
        instance_server = server;
        instance_lock = lock.release();
        // The id names the program to the desktop, as the taskbar identity does elsewhere.
        QGuiApplication::setDesktopFileName(QString::fromUtf8(app_id.data(), static_cast<qsizetype>(app_id.size())));
        return 1;
    }
    if (lock->error() != QLockFile::LockFailedError) return 1;

    QByteArray message = message_for(own_arguments());
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socket_name);
        if (!socket.waitForConnected(100)) {
            QThread::msleep(100);
            continue;
        }
        socket.write(message);
        if (!socket.waitForBytesWritten(kAnswerTimeoutMs)) break;
        QByteArray reply;
        while (reply.isEmpty() && socket.waitForReadyRead(kAnswerTimeoutMs)) reply += socket.readAll();
        if (reply.isEmpty()) reply = socket.readAll();
        if (!reply.isEmpty() && reply[0] == 1) return 0;
        break;
    }
    diagnostic_text("another instance holds the app id but did not answer");
    return 1;
}

}  // namespace

HandOverLimits exchange_hand_over_limits_for_tests(HandOverLimits next) { return std::exchange(limits, next); }

void release_instance_for_tests() {
    delete instance_server;
    instance_server = nullptr;
    delete instance_lock;  // unlocks
    instance_lock = nullptr;
    forward_callback = nullptr;
    kept_lines().clear();
}

qsizetype hand_over_bytes_held() { return pending_bytes; }

void deliver_forwarded(std::string bytes) {
    bring_to_front(main_window());
    if (forward_callback == nullptr) {
        kept_lines().push_back(std::move(bytes));
        return;
    }
    call_forward(bytes);
}

}  // namespace vyr::xaml

using namespace vyr::xaml;

extern "C" int32_t vyr_xaml_claim_instance(const char* app_id) {
    return entry_guard_or(int32_t{1}, [&] { return claim(text_or_empty(app_id)); });
}

extern "C" void vyr_xaml_set_forward_callback(VyrForwardFn callback) {
    entry_guard([&] {
        forward_callback = callback;
        if (callback == nullptr || kept_lines().empty()) return;
        // Lines that arrived before anyone listened run from the loop, in order.
        post_task([] {
            while (forward_callback != nullptr && !kept_lines().empty()) {
                std::string bytes = std::move(kept_lines().front());
                kept_lines().pop_front();
                call_forward(bytes);
            }
        });
    });
}
