// The updater's two sides. The main thread checks the version, starts the worker and turns
// its messages into user defaults, search paths and script events; the worker downloads,
// verifies and unpacks, and touches nothing but its job, its files and the message queue.
#include "extensions/AssetsManager/AssetsManager.h"
#include "extensions/AssetsManager/PackageArchive.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "CCConfiguration.h"
#include "CCDirector.h"
#include "CCScheduler.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform_linux/crypto/SignatureCheck.h"
#include "platform_linux/files/InstallFolder.h"
#include "platform_linux/network/HttpTransfer.h"
#include "script_support/CCScriptSupport.h"
#include "support/base64.h"
#include "support/user_default/CCUserDefault.h"

namespace fennec {
namespace extension {

namespace {

// User default keys that outlive the run. The first holds the version that is installed; the
// second names the version whose package file was fetched but not yet installed, and is emptied
// once it is installed or found bad.
const char kCurrentVersionKey[] = "current-version-code";
const char kDownloadedVersionKey[] = "downloaded-version-code";
const unsigned int kDefaultTransferTimeout = 30;
const size_t kMaxSignatureFileLength = 4096;

// A body kept in memory up to a limit; more fails the transfer.
class TextSink : public platform::HttpTransferSink
{
public:
    // The text and the flag stay the caller's and must outlive the transfer. The version check
    // runs on the calling thread and passes no flag; the signature fetch passes the manager's, so
    // the destructor can cut it short.
    TextSink(std::string* text, size_t limit, const std::atomic<bool>* abort = nullptr)
        : m_text(text), m_limit(limit), m_abort(abort)
    {
    }

    bool receiveBody(const char* data, size_t size) override
    {
        // The text starts empty and grows only here, so it stays within the limit and the unsigned
        // subtraction can not wrap. With a limit of 4096 and 4000 bytes held, a chunk of 96 is
        // taken and one of 97 refused.
        if (size > m_limit - m_text->size()) {
            // Refusing a chunk makes the transfer fail like a network fault; this flag lets the
            // caller log the real cause.
            tooLong = true;
            return false;
        }
        m_text->append(data, size);
        return true;
    }
    bool receiveHeader(const char*, size_t) override { return true; }
    bool shouldAbort() override { return m_abort != nullptr && m_abort->load(); }

    bool tooLong = false;

private:
    std::string* m_text;
    size_t m_limit;
    const std::atomic<bool>* m_abort;
};

bool isSuccessStatus(long status)
{
    // A redirect or an error page can complete without a transfer error, so callers test this
    // besides the transfer's own code.
    return status >= 200 && status < 300;
}

// Why a transfer failed, for a log line: the library's account, or the HTTP status.
std::string transferFailure(const platform::HttpTransfer& transfer, int code, long status)
{
    // Code 0 means the transfer itself ran through, so the failure can only lie in the status.
    if (code == 0)
        return "HTTP status " + std::to_string(status);
    const std::string detail = transfer.failureDetail(code);
    return code == platform::HttpTransfer::kTimedOut ? "time-out: " + detail : detail;
}

// What the version check may take in all: a version text is short, so once a connection
// time-out is set a server that accepts and never answers gets no more time than one that
// never accepts. 0 is no limit.
unsigned int versionCheckLimit(unsigned int connectionTimeout, unsigned int transferTimeout)
{
    // With a connection time-out of 5 and a transfer time-out of 30 the check gets 5 s; with 0 and
    // 30 it gets 30 s; with 10 and 0 it gets 10 s. Zero must be sorted out before std::min, which
    // would take it for the shortest time.
    if (connectionTimeout == 0)
        return transferTimeout;
    return transferTimeout == 0 ? connectionTimeout : std::min(connectionTimeout, transferTimeout);
}

AssetsManager::FreeSpaceQuery& freeSpaceQuery()
{
    // One query serves the whole process, shared by all managers. While it is empty,
    // freeBytesOnDisk asks the file system.
    static AssetsManager::FreeSpaceQuery query;
    return query;
}

bool freeBytesOnDisk(const std::string& folder, unsigned long long* bytes)
{
    if (freeSpaceQuery())
        return freeSpaceQuery()(folder, bytes);
    // f_bavail counts the blocks an unprivileged process may use, in units of f_frsize. It is
    // widened before the multiplication so that the product can not overflow a narrower type.
    struct statvfs disk;
    if (statvfs(folder.c_str(), &disk) != 0)
        return false;
    *bytes = static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize;
    return true;
}

// Bytes a download may write into the folder: the package limit, and no more than leaves
// the reserve free on its disk. *byDisk tells which of the two applies.
unsigned long long downloadAllowance(const std::string& folder, unsigned long long limit, bool* byDisk)
{
    *byDisk = false;
    unsigned long long available = 0;
    // When the free space can not be told, the package limit alone applies and *byDisk stays
    // false.
    if (!freeBytesOnDisk(folder, &available))
        return limit;
    // The comparison comes first because the values are unsigned: a disk with less free than the
    // reserve would otherwise wrap round to a huge room instead of 0.
    const unsigned long long room =
        available > AssetsManager::kDiskReserveBytes ? available - AssetsManager::kDiskReserveBytes : 0;
    // With 5 MiB free beyond the reserve and a limit of 10 MiB, the allowance is 5 MiB and *byDisk
    // is true; with 20 MiB beyond it, the allowance is the 10 MiB limit and *byDisk is false.
    if (room >= limit)
        return limit;
    *byDisk = true;
    return room;
}

bool hasPrefixIgnoringCase(const std::string& text, const char* prefix)
{
    return strncasecmp(text.c_str(), prefix, strlen(prefix)) == 0;
}

const char* eventText(int code)
{
    // These texts are what the script handler receives. A code outside the four, such as the -1
    // that update() sends when no thread starts, becomes "errorUnknown".
    switch (code) {
    case AssetsManager::kCreateFile:
        return "errorCreateFile";
    case AssetsManager::kNetwork:
        return "errorNetwork";
    case AssetsManager::kNoNewVersion:
        return "errorNoNewVersion";
    case AssetsManager::kUncompress:
        return "errorUncompress";
    default:
        return "errorUnknown";
    }
}

std::string withTrailingSlash(const char* path)
{
    // Null and "" both stay empty: a slash added to an empty path would make it the root folder.
    std::string text = path ? path : "";
    if (!text.empty() && text.back() != '/')
        text += '/';
    return text;
}

// The path made absolute, without "." and ".." levels or a final "/".
std::filesystem::path normalPath(const std::string& text)
{
    std::error_code ignored;
    // Works on the text alone and leaves links as they are; storagePathConflict resolves them in a
    // second step.
    std::filesystem::path path = std::filesystem::absolute(text, ignored).lexically_normal();
    // "/home/u/save/" has an empty last element after normalising, which isWithin would compare as
    // one more level, so it is cut to "/home/u/save". The root has no level to cut and is left as
    // it is.
    if (!path.has_filename() && path.has_parent_path() && path != path.root_path())
        path = path.parent_path();
    return path;
}

// True when `inner` is `outer` or lies inside it, level by level.
bool isWithin(const std::filesystem::path& inner, const std::filesystem::path& outer)
{
    // Compares whole path elements, so "/data/application" is not within "/data/app" although the
    // text begins alike. Reaching the end of `outer` means that all its levels were matched.
    return std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first == outer.end();
}

// Why the storage path can not be used, or "" when it can. An update replaces the storage
// folder whole, with what it had when the update began plus the package: a folder that is,
// or holds, the writable folder would lose whatever the game writes there meanwhile. Both
// paths are compared as written and with their links resolved.
std::string storagePathConflict(const std::string& storagePath)
{
    const std::string writable = CCFileUtils::sharedFileUtils()->getWritablePath();
    // An empty storage path means none was set, and without a writable folder there is nothing to
    // protect.
    if (storagePath.empty() || writable.empty())
        return std::string();
    const std::filesystem::path storage = normalPath(storagePath);
    const std::filesystem::path documents = normalPath(writable);
    std::error_code ignored;
    // weakly_canonical also accepts a folder whose last levels do not exist yet. If it fails, the
    // path it returns is empty; an empty realStorage counts as holding any folder, so the storage
    // path is then refused.
    const std::filesystem::path realStorage = std::filesystem::weakly_canonical(storage, ignored);
    const std::filesystem::path realDocuments = std::filesystem::weakly_canonical(documents, ignored);
    // With "/home/u/game" writable, the storage paths "/home/u/game" and "/home/u" are refused,
    // while "/home/u/game/update" is accepted: storage may lie inside the writable folder, not the
    // other way round.
    if (!isWithin(documents, storage) && !isWithin(realDocuments, realStorage))
        return std::string();
    return "the storage path " + storagePath + " is or holds the writable folder " + writable +
           ": an update replaces the storage folder whole, and the files the game writes there would be lost";
}

} // namespace

// Looked up only for a package URL over plain HTTP; its value must be the Base64 text of the key.
const char* const AssetsManager::kPublicKeyConfigurationKey = "fennec.updater.public_key";

// The package body goes to the file, up to the allowance; progress goes to the main thread
// as messages.
class AssetsManager::DownloadSink : public platform::HttpTransferSink
{
public:
    // The sink neither opens nor closes the file: downloadPackage does both, and closes it only
    // after the transfer has ended.
    DownloadSink(AssetsManager* manager, FILE* file, unsigned long long allowance)
        : m_manager(manager), m_file(file), m_allowance(allowance)
    {
    }

    bool receiveBody(const char* data, size_t size) override
    {
        // m_written does not pass m_allowance while chunks are accepted, so the subtraction can
        // not wrap. This check also holds when the server announced no length or a wrong one.
        if (size > m_allowance - m_written) {
            tooLarge = true;
            return false;
        }
        // A short write, as on a full disk, ends the transfer; the flag lets downloadPackage
        // report a file error instead of a network one.
        writeFailed = fwrite(data, 1, size, m_file) != size;
        m_written += size;
        return !writeFailed;
    }
    bool receiveHeader(const char*, size_t) override { return true; }
    // Read during the transfer on the worker thread. This is how the destructor's m_abort reaches
    // a running download, and how an announced length that is too large stops it.
    bool shouldAbort() override { return tooLarge || m_manager->m_abort.load(); }
    void reportProgress(double total, double received) override
    {
        // An announced length past the allowance ends the download before its body.
        if (total > static_cast<double>(m_allowance)) {
            tooLarge = true;
            return;
        }
        // 250 of 1000 bytes gives 25. A total of 0 means the length is not known, so the progress
        // stays at 0 and nothing is divided by zero.
        const int percent = total > 0 ? static_cast<int>(received / total * 100) : 0;
        CCLog("downloading... %d%%", percent);
        m_manager->sendProgressMessage(percent);
    }

    bool writeFailed = false;
    bool tooLarge = false;

private:
    AssetsManager* m_manager;
    FILE* m_file;
    unsigned long long m_allowance;
    unsigned long long m_written = 0;
};

AssetsManager::AssetsManager(const char* packageUrl, const char* versionFileUrl, const char* storagePath)
    : m_storagePath(withTrailingSlash(storagePath))
    , m_packageUrl(packageUrl ? packageUrl : "")
    , m_versionFileUrl(versionFileUrl ? versionFileUrl : "")
    , m_pHelper(nullptr)
    , m_pScheduler(CCDirector::sharedDirector()->getScheduler())
    , m_workerRunning(false)
    , m_abort(false)
    , m_connectionTimeout(0)
    , m_transferTimeout(kDefaultTransferTimeout)
    , m_maxPackageSize(kMaxPackageBytes)
    , m_nScriptHandler(0)
{
    // The manager's own reference: the destructor still needs the scheduler to unschedule the
    // helper. The helper must in turn exist before anything calls sendErrorMessage or
    // sendProgressMessage, which go through it.
    m_pScheduler->retain();
    m_pHelper = new Helper(m_pScheduler);
    platform::HttpTransfer::initialiseLibrary();
    recoverStorage();
}

void AssetsManager::recoverStorage()
{
    // A refused path is left untouched on disk. The same test is repeated in checkUpdate, so a
    // path refused here can not go on to an update.
    const std::string conflict = storagePathConflict(m_storagePath);
    if (!conflict.empty()) {
        CCLog("AssetsManager: refusing %s", conflict.c_str());
        return;
    }
    platform::InstallFolder(m_storagePath).recover();
}

AssetsManager::~AssetsManager()
{
    // The order matters: the flag ends the worker's transfers early, and the join must come before
    // the helper is released, because the worker posts its messages through it until it returns.
    m_abort.store(true);
    if (m_worker.joinable())
        m_worker.join();
    // The scheduler holds the helper too; unscheduled, it delivers nothing more of this
    // manager's and dies with the scheduler's last reference.
    m_pScheduler->unscheduleUpdateForTarget(m_pHelper);
    m_pHelper->release();
    m_pScheduler->release();
    unregisterScriptHandler();
}

void AssetsManager::joinFinishedWorker()
{
    // A std::thread that has finished still has to be joined: assigning a new thread to a joinable
    // one ends the process. The flag is cleared as the worker's last act, so this join hardly
    // waits.
    if (!m_workerRunning.load() && m_worker.joinable())
        m_worker.join();
}

// Runs on the calling thread and blocks it until the version text has arrived or the limit has
// passed. True means that m_version holds a version that differs from the installed one; any
// difference counts, not only a higher number.
bool AssetsManager::checkUpdate()
{
    if (m_versionFileUrl.empty())
        return false;
    const std::string conflict = storagePathConflict(m_storagePath);
    if (!conflict.empty()) {
        sendErrorMessage(kCreateFile);
        CCLog("AssetsManager: refusing %s", conflict.c_str());
        return false;
    }
    std::unique_ptr<platform::HttpTransfer> transfer = platform::HttpTransfer::create();
    if (!transfer) {
        CCLog("can not init curl");
        return false;
    }
    // The sink appends to m_version and counts what is already there against its limit, so the
    // text of an earlier check has to go first.
    m_version.clear();
    TextSink sink(&m_version, kMaxVersionLength);
    const unsigned int limit = versionCheckLimit(m_connectionTimeout, m_transferTimeout);
    transfer->restrictToWebProtocols();
    transfer->setUrl(m_versionFileUrl);
    transfer->setTimeouts(m_connectionTimeout, limit);
    const int code = transfer->perform({}, sink);
    const long status = transfer->responseCode();
    if (code != 0 || !isSuccessStatus(status)) {
        sendErrorMessage(kNetwork);
        if (sink.tooLong)
            CCLog("AssetsManager: the version file is longer than %zu bytes", kMaxVersionLength);
        else if (code == platform::HttpTransfer::kTimedOut)
            CCLog("can not get version file content, error code is %d (time-out: %s gave no version text within "
                  "%u s; %s)",
                  code, m_versionFileUrl.c_str(), limit, transfer->failureDetail(code).c_str());
        else if (code != 0)
            CCLog("can not get version file content, error code is %d (%s: %s)", code, m_versionFileUrl.c_str(),
                  transfer->failureDetail(code).c_str());
        else
            CCLog("AssetsManager: can not get version file content, HTTP status is %ld", status);
        // A failed transfer may have left part of a text, or the body of an error page, which must
        // not pass for a version.
        m_version.clear();
        return false;
    }
    // The texts are compared byte for byte, so a line end in the version file is part of the
    // version.
    if (m_version == getVersion()) {
        sendErrorMessage(kNoNewVersion);
        CCLog("there is not new version");
        // A run killed between the switch and the clean-up leaves the installed package
        // behind; nothing will ever unpack it again.
        if (!m_workerRunning.load())
            remove(platform::InstallFolder(m_storagePath).packagePath().c_str());
        // The search paths are not kept by this class between runs, so a run that finds nothing
        // new still has to put the files installed earlier in front.
        putStoragePathFirst(m_storagePath);
        return false;
    }
    CCLog("there is a new version: %s", m_version.c_str());
    return true;
}

// Decides how the package is to be checked. True with an empty key means HTTPS, where no signature
// is asked for; true with a key means plain HTTP and a signature check by the worker; false means
// that the package may not be fetched at all.
bool AssetsManager::choosePackageCheck(std::vector<unsigned char>* publicKey) const
{
    publicKey->clear();
    if (hasPrefixIgnoringCase(m_packageUrl, "https://"))
        return true;
    if (!hasPrefixIgnoringCase(m_packageUrl, "http://")) {
        CCLog("AssetsManager: refusing %s: packages come over http:// or https:// only", m_packageUrl.c_str());
        return false;
    }
    const char* key = CCConfiguration::sharedConfiguration()->getCString(kPublicKeyConfigurationKey, "");
    if (key[0] == '\0') {
        CCLog("AssetsManager: refusing %s: a package over plain HTTP needs the public key \"%s\" in the "
              "configuration to check its signature",
              m_packageUrl.c_str(), kPublicKeyConfigurationKey);
        return false;
    }
    unsigned char* decoded = nullptr;
    // The decoder allocates the buffer, which is released below whether or not the length fits. A
    // key of the wrong length leaves publicKey empty, and that is what the refusal below tests.
    const int length = base64Decode(reinterpret_cast<const unsigned char*>(key), static_cast<unsigned int>(strlen(key)),
                                    &decoded);
    if (decoded != nullptr && length == static_cast<int>(platform::kEd25519PublicKeyLength))
        publicKey->assign(decoded, decoded + length);
    delete[] decoded;
    if (publicKey->empty()) {
        CCLog("AssetsManager: refusing %s: \"%s\" is not the Base64 text of a 32-byte Ed25519 public key",
              m_packageUrl.c_str(), kPublicKeyConfigurationKey);
        return false;
    }
    return true;
}

// Main thread only. It returns once the worker has started; the outcome arrives later as script
// events. A call made while a worker runs does nothing and sends no event.
void AssetsManager::update()
{
    if (m_workerRunning.load())
        return;
    joinFinishedWorker();
    if (m_versionFileUrl.empty() || m_packageUrl.empty() || m_packageUrl.find(".zip") == std::string::npos) {
        CCLog("no version file url, or no package url, or the package is not a zip file");
        return;
    }
    if (!checkUpdate())
        return;
    // Read here because the worker does not touch the user defaults; it gets the value through its
    // job.
    m_downloadedVersion = CCUserDefault::sharedUserDefault()->getStringForKey(kDownloadedVersionKey);

    Job job;
    if (!choosePackageCheck(&job.publicKey)) {
        sendErrorMessage(kNetwork);
        return;
    }
    job.storagePath = m_storagePath;
    job.packageUrl = m_packageUrl;
    job.version = m_version;
    job.downloadedVersion = m_downloadedVersion;
    job.connectionTimeout = m_connectionTimeout;
    job.transferTimeout = m_transferTimeout;
    job.maxPackageSize = m_maxPackageSize;
    // The worker reads this copy and not the manager's settings, so a setter called during an
    // update takes effect with the next one.
    m_job = job;
    m_abort.store(false);
    // Set before the thread starts: a worker that finished at once would clear the flag first, and
    // setting it afterwards would block later updates for good.
    m_workerRunning.store(true);
    try {
        m_worker = std::thread(&AssetsManager::runWorker, this);
    } catch (const std::system_error&) {
        // No worker exists to clear the flag, so it is cleared here to let a later update() try
        // again.
        m_workerRunning.store(false);
        CCLog("AssetsManager: no thread for the update");
        sendErrorMessage(static_cast<ErrorCode>(-1));
    }
}

void AssetsManager::runWorker()
{
    platform::InstallFolder folder(m_job.storagePath);
    std::string failure;
    if (!folder.open(&failure)) {
        CCLog("can not create file %s (%s)", folder.packagePath().c_str(), failure.c_str());
        sendErrorMessage(kCreateFile);
        m_workerRunning.store(false);
        return;
    }
    // Done before the check for a package from an earlier run, which decides whether the download
    // is skipped.
    folder.removeLeftovers();

    bool ready = true;
    // A package that must pass its signature check is read once, for the check, and those
    // bytes are unpacked: what is installed is what was checked.
    std::vector<char> package;
    bool packageRead = false;
    // The download is skipped only when both hold: the record names this very version and the file
    // can be read. The record alone is not enough, as the file may have been deleted since.
    const bool downloaded =
        m_job.downloadedVersion == m_job.version && access(folder.packagePath().c_str(), R_OK) == 0;
    if (!downloaded) {
        ready = downloadPackage(folder.packagePath());
        if (ready && !m_job.publicKey.empty()) {
            packageRead = verifyPackage(folder.packagePath(), &package);
            if (!packageRead) {
                remove(folder.packagePath().c_str());
                sendErrorMessage(kNetwork);
                ready = false;
            }
        }
        // Sent only after the download and any signature check have succeeded, and before
        // unpacking, so that an install that fails for want of space need not download the package
        // again.
        if (ready)
            m_pHelper->sendMessage(new _Message{ Helper::kRecordDownloadedVersion, this });
    }
    if (ready)
        installPackage(folder, packageRead ? &package : nullptr);
    // Last: once this is false the main thread may start another worker.
    m_workerRunning.store(false);
}

bool AssetsManager::downloadPackage(const std::string& packagePath)
{
    FILE* file = fopen(packagePath.c_str(), "wb");
    if (file == nullptr) {
        CCLog("can not create file %s", packagePath.c_str());
        sendErrorMessage(kCreateFile);
        return false;
    }
    // Keeps the final slash: "/data/up/p.zip" gives "/data/up/". The free space is asked for the
    // disk that holds this folder.
    const std::string folder = packagePath.substr(0, packagePath.rfind('/') + 1);
    bool limitedByDisk = false;
    const unsigned long long allowance = downloadAllowance(folder, m_job.maxPackageSize, &limitedByDisk);
    std::unique_ptr<platform::HttpTransfer> transfer = platform::HttpTransfer::create();
    // Neither success nor a code from a transfer: it stays when no transfer could be created, so
    // that case falls through to the failure branches.
    int code = -1;
    long status = 0;
    DownloadSink sink(this, file, allowance);
    if (transfer) {
        transfer->restrictToWebProtocols();
        transfer->setUrl(m_job.packageUrl);
        // The whole download gets no time limit, since a large package on a slow line may rightly
        // take long; the transfer time-out is given as a stall limit instead.
        transfer->setTimeouts(m_job.connectionTimeout, 0);
        transfer->setStallTimeout(m_job.transferTimeout);
        code = transfer->perform({}, sink);
        status = transfer->responseCode();
    }
    // fclose writes out what is still buffered, so a full disk may show only here. A package
    // counts as downloaded only if this succeeded too.
    const bool closed = fclose(file) == 0;
    if (code == 0 && isSuccessStatus(status) && closed) {
        CCLog("succeed downloading package %s", m_job.packageUrl.c_str());
        return true;
    }
    remove(packagePath.c_str());
    ErrorCode error = kNetwork;
    // The sink's own reasons are tested before the transfer's code, because a sink that stops the
    // transfer also makes it fail, and the log would then blame the network. A full disk is
    // reported as kCreateFile, a package over the limit as kNetwork.
    if (sink.tooLarge && limitedByDisk) {
        error = kCreateFile;
        CCLog("AssetsManager: the package %s is larger than the %llu bytes the disk of %s can take and keep %llu "
              "MiB free; the download is stopped and the partial file deleted",
              m_job.packageUrl.c_str(), allowance, folder.c_str(), kDiskReserveBytes / (1024 * 1024));
    } else if (sink.tooLarge) {
        CCLog("AssetsManager: the package %s is larger than %llu bytes; the download is stopped and the partial "
              "file deleted",
              m_job.packageUrl.c_str(), allowance);
    } else if (sink.writeFailed || !closed) {
        error = kCreateFile;
        CCLog("can not write file %s", packagePath.c_str());
    } else if (transfer) {
        CCLog("error when download package %s (%s)", m_job.packageUrl.c_str(),
              transferFailure(*transfer, code, status).c_str());
    } else {
        CCLog("error when download package %s (can not init curl)", m_job.packageUrl.c_str());
    }
    sendErrorMessage(error);
    return false;
}

// On success `package` holds the very bytes the signature was checked against, and runWorker hands
// them on to be unpacked. On false the caller deletes the file and reports the error.
bool AssetsManager::verifyPackage(const std::string& packagePath, std::vector<char>* package)
{
    std::string reason;
    bool atFault = false;
    if (!PackageArchive::read(packagePath, package, &atFault, &reason)) {
        CCLog("AssetsManager: the package %s (from %s) is not checked: %s; it is discarded, the next update "
              "downloads it again",
              packagePath.c_str(), m_job.packageUrl.c_str(), reason.c_str());
        return false;
    }
    // The signature is expected beside the package: "p.zip" is checked with "p.zip.sig".
    const std::string signatureUrl = m_job.packageUrl + ".sig";
    std::string signature;
    std::unique_ptr<platform::HttpTransfer> transfer = platform::HttpTransfer::create();
    if (transfer) {
        TextSink sink(&signature, kMaxSignatureFileLength, &m_abort);
        transfer->restrictToWebProtocols();
        transfer->setUrl(signatureUrl);
        transfer->setTimeouts(m_job.connectionTimeout, m_job.transferTimeout);
        // The body of an error page or a text cut off half-way must not be taken for a signature.
        if (transfer->perform({}, sink) != 0 || !isSuccessStatus(transfer->responseCode()))
            signature.clear();
    }
    const bool valid = platform::verifyEd25519(
        reinterpret_cast<const unsigned char*>(package->data()), package->size(), m_job.publicKey.data(),
        m_job.publicKey.size(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size());
    if (!valid)
        CCLog("AssetsManager: the package %s does not match its signature %s; it is discarded",
              m_job.packageUrl.c_str(), signatureUrl.c_str());
    return valid;
}

void AssetsManager::installPackage(platform::InstallFolder& folder, const std::vector<char>* package)
{
    std::string reason;
    // Bytes that passed the signature check are unpacked from memory; without them the package is
    // read from its file.
    const PackageArchive::Outcome outcome = package != nullptr
                                                ? PackageArchive::unpack(folder, *package, m_abort, &reason)
                                                : PackageArchive::unpack(folder, m_abort, &reason);
    switch (outcome) {
    case PackageArchive::kInstalled:
        m_pHelper->sendMessage(new _Message{ Helper::kUpdateSucceed, this });
        return;
    case PackageArchive::kBadPackage:
        // Unpacked again it would fail again, and while the version text stays the same it
        // would never be downloaded again: it goes, and the next update fetches it anew.
        remove(folder.packagePath().c_str());
        m_pHelper->sendMessage(new _Message{ Helper::kForgetDownload, this });
        CCLog("AssetsManager: the package %s (from %s) is not installed: %s; it is deleted, the next update "
              "downloads it again",
              folder.packagePath().c_str(), m_job.packageUrl.c_str(), reason.c_str());
        break;
    // The fault lies with the disk and not the package, so the file and its recorded version both
    // stay, and the next update for this version goes straight to unpacking.
    case PackageArchive::kNotWritten:
        CCLog("AssetsManager: the package %s (from %s) is not installed: %s; it is kept for the next update",
              folder.packagePath().c_str(), m_job.packageUrl.c_str(), reason.c_str());
        break;
    }
    sendErrorMessage(kUncompress);
}

void AssetsManager::putStoragePathFirst(const std::string& storagePath)
{
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    // Works on a copy of the list and sets it back whole; the front place lets installed files be
    // found before those of the paths behind it.
    std::vector<std::string> paths = files->getSearchPaths();
    paths.insert(paths.begin(), storagePath);
    files->setSearchPaths(paths);
}

void AssetsManager::setPackageUrl(const char* packageUrl)
{
    m_packageUrl = packageUrl ? packageUrl : "";
}

void AssetsManager::setVersionFileUrl(const char* versionFileUrl)
{
    m_versionFileUrl = versionFileUrl ? versionFileUrl : "";
}

void AssetsManager::setStoragePath(const char* storagePath)
{
    m_storagePath = withTrailingSlash(storagePath);
    recoverStorage();
}

std::string AssetsManager::getVersion()
{
    return CCUserDefault::sharedUserDefault()->getStringForKey(kCurrentVersionKey);
}

void AssetsManager::deleteVersion()
{
    // Any version text that is not empty then counts as new, so the next update installs again.
    CCUserDefault::sharedUserDefault()->setStringForKey(kCurrentVersionKey, "");
}

void AssetsManager::setConnectionTimeout(unsigned int timeout)
{
    m_connectionTimeout = timeout;
}

void AssetsManager::setTransferTimeout(unsigned int seconds)
{
    m_transferTimeout = seconds;
}

void AssetsManager::setMaxPackageSize(unsigned long long bytes)
{
    // The limit can only be lowered: a value above kMaxPackageBytes is cut to it. 0 is no
    // "unlimited" here but refuses any package with content.
    m_maxPackageSize = bytes < kMaxPackageBytes ? bytes : kMaxPackageBytes;
}

void AssetsManager::setFreeSpaceQuery(FreeSpaceQuery query)
{
    freeSpaceQuery() = std::move(query);
}

void AssetsManager::registerScriptHandler(int handler)
{
    unregisterScriptHandler();
    m_nScriptHandler = handler;
}

void AssetsManager::unregisterScriptHandler()
{
    // 0 stands for no handler, which makes a second call harmless, as when the destructor follows
    // an explicit unregister.
    if (m_nScriptHandler == 0)
        return;
    if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
        engine->removeScriptHandler(m_nScriptHandler);
    m_nScriptHandler = 0;
}

void AssetsManager::sendEvent(const char* event)
{
    if (m_nScriptHandler == 0)
        return;
    if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
        engine->executeEvent(m_nScriptHandler, event);
}

void AssetsManager::sendErrorMessage(ErrorCode code)
{
    // Called from both threads. The event is not sent here but by a later Helper::update on the
    // main thread, which also frees the ErrorMessage.
    m_pHelper->sendMessage(new _Message{ Helper::kError, new ErrorMessage{ code, this } });
}

void AssetsManager::sendProgressMessage(int percent)
{
    m_pHelper->sendMessage(new _Message{ Helper::kProgress, new ProgressMessage{ percent, this } });
}

AssetsManager::Helper::Helper(CCScheduler* scheduler)
{
    // From here on update() runs every frame, and the scheduler's reference keeps the helper alive
    // until the manager's destructor unschedules it.
    scheduler->scheduleUpdateForTarget(this, 0, false);
}

// Only reached once unscheduled: the scheduler holds a reference while the update runs.
AssetsManager::Helper::~Helper()
{
    // Only progress and error messages own their `obj`; in the others it is the manager itself,
    // which must not be deleted here.
    for (_Message* message : m_messageQueue) {
        if (message->what == kProgress)
            delete static_cast<ProgressMessage*>(message->obj);
        else if (message->what == kError)
            delete static_cast<ErrorMessage*>(message->obj);
        delete message;
    }
}

void AssetsManager::Helper::sendMessage(_Message* message)
{
    std::lock_guard<std::mutex> lock(m_messageQueueMutex);
    m_messageQueue.push_back(message);
}

// Delivers at most one message per frame, in the order sent, so the record of a download is
// written before the outcome of its install is handled.
void AssetsManager::Helper::update(float dt)
{
    CC_UNUSED_PARAM(dt);
    _Message* message = nullptr;
    {
        // The lock covers only the queue. It must be free again before the event runs, because a
        // handler may call update() on the manager, which can send a message and take this mutex
        // itself.
        std::lock_guard<std::mutex> lock(m_messageQueueMutex);
        if (m_messageQueue.empty())
            return;
        message = m_messageQueue.front();
        m_messageQueue.pop_front();
    }
    // A script handler may destroy the manager, and with it this helper, from inside the
    // event: each case sends its event last and touches neither afterwards.
    char percent[16];
    switch (message->what) {
    case kUpdateSucceed:
        handleUpdateSucceed(static_cast<AssetsManager*>(message->obj));
        break;
    case kRecordDownloadedVersion:
    case kForgetDownload: {
        AssetsManager* manager = static_cast<AssetsManager*>(message->obj);
        const bool record = message->what == kRecordDownloadedVersion;
        CCUserDefault::sharedUserDefault()->setStringForKey(kDownloadedVersionKey, record ? manager->m_job.version : "");
        // Written out at once, so that a run that ends abruptly after this still leaves the next
        // one knowing whether the package can be reused.
        CCUserDefault::sharedUserDefault()->flush();
        break;
    }
    case kProgress: {
        // Owned by this scope and not by the manager, so it is freed properly even when the
        // handler destroys the manager.
        std::unique_ptr<ProgressMessage> progress(static_cast<ProgressMessage*>(message->obj));
        snprintf(percent, sizeof(percent), "%d", progress->percent);
        progress->manager->sendEvent(percent);
        break;
    }
    case kError: {
        std::unique_ptr<ErrorMessage> error(static_cast<ErrorMessage*>(message->obj));
        error->manager->sendEvent(eventText(error->code));
        break;
    }
    default:
        break;
    }
    // `message` is a local pointer already taken off the queue, so deleting it does not touch the
    // helper, which may be gone by now.
    delete message;
}

void AssetsManager::Helper::handleUpdateSucceed(AssetsManager* manager)
{
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    // The version and storage path come from the job, not from the manager's settings, which may
    // have changed since the worker started. The defaults are flushed before the package is
    // deleted, so the install is on record by the time its file goes.
    defaults->setStringForKey(kCurrentVersionKey, manager->m_job.version);
    defaults->setStringForKey(kDownloadedVersionKey, "");
    defaults->flush();
    manager->putStoragePathFirst(manager->m_job.storagePath);
    const std::string packagePath = platform::InstallFolder(manager->m_job.storagePath).packagePath();
    if (remove(packagePath.c_str()) != 0)
        CCLog("can not remove downloaded zip file %s", packagePath.c_str());
    manager->sendEvent("success");
}

} // namespace extension
} // namespace fennec
