// Keeps a game's downloadable scripts and resources up to date: compares a published version
// text with the installed one, downloads the zip package on a worker thread, checks where it
// came from, unpacks it into a new install and switches to it in one step, so that its files
// take precedence in the search paths. Progress and results reach a script handler on the
// main thread, one message per frame.
#ifndef FENNEC_EXTENSIONS_ASSETSMANAGER_ASSETSMANAGER_H
#define FENNEC_EXTENSIONS_ASSETSMANAGER_ASSETSMANAGER_H

#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cocoa/CCObject.h"

namespace fennec {

class CCScheduler;

namespace platform {
class InstallFolder;
}

namespace extension {

class AssetsManager
{
public:
    enum ErrorCode
    {
        kCreateFile = 0,
        kNetwork = 1,
        kNoNewVersion = 2,
        kUncompress = 3,
    };

    // The configuration key of the Ed25519 public key (Base64 of its 32 raw bytes) that
    // packages fetched over plain HTTP must be signed with.
    static const char* const kPublicKeyConfigurationKey;
    // The longest version text taken; a longer one is a network error.
    static const size_t kMaxVersionLength = 4096;
    // Limits on what a package may unpack to; kMaxPackageBytes is also the largest package
    // downloaded, unless setMaxPackageSize says less.
    static const unsigned long kMaxPackageEntries = 20000;
    static const unsigned long long kMaxPackageBytes = 512ull * 1024 * 1024;
    static const unsigned long long kMaxCompressionRatio = 200;
    // Space a download leaves free on the storage folder's disk, for the unpacking and the
    // rest of the game.
    static const unsigned long long kDiskReserveBytes = 64ull * 1024 * 1024;

    AssetsManager(const char* packageUrl = nullptr, const char* versionFileUrl = nullptr,
                  const char* storagePath = nullptr);
    // Stops a running download or unpacking and waits for the worker.
    virtual ~AssetsManager();

    // Fetches the version text (blocking, within the transfer time-out) and compares it with
    // the installed one; true when there is a new version.
    virtual bool checkUpdate();
    // Checks, and when there is a new version downloads, verifies, unpacks and installs it
    // on a worker thread.
    virtual void update();

    const char* getPackageUrl() const { return m_packageUrl.c_str(); }
    void setPackageUrl(const char* packageUrl);
    const char* getVersionFileUrl() const { return m_versionFileUrl.c_str(); }
    void setVersionFileUrl(const char* versionFileUrl);
    const char* getStoragePath() const { return m_storagePath.c_str(); }
    void setStoragePath(const char* storagePath);

    std::string getVersion();
    void deleteVersion();

    // Seconds allowed for connecting; when set, also all the version check may take, so a
    // server that accepts and never answers holds the check no longer than one that does
    // not accept.
    void setConnectionTimeout(unsigned int timeout);
    unsigned int getConnectionTimeout() const { return m_connectionTimeout; }
    // Seconds the version check may take in all, and that a download may go without
    // receiving a byte, before it is a network error (default 30).
    void setTransferTimeout(unsigned int seconds);
    unsigned int getTransferTimeout() const { return m_transferTimeout; }
    // The largest package downloaded (kMaxPackageBytes at most); a download that grows past
    // it, or past the free space of the storage folder's disk less kDiskReserveBytes, is
    // stopped and its partial file deleted.
    void setMaxPackageSize(unsigned long long bytes);
    unsigned long long getMaxPackageSize() const { return m_maxPackageSize; }

    // The bytes free on the disk that holds a folder; false when not known, and then only the
    // package limit applies. statvfs(3) answers unless a test stands in for a small disk it
    // cannot mount; it sets the query while no update runs, and an empty one puts statvfs back.
    typedef std::function<bool(const std::string& folder, unsigned long long* bytes)> FreeSpaceQuery;
    static void setFreeSpaceQuery(FreeSpaceQuery query);

    void registerScriptHandler(int handler);
    void unregisterScriptHandler();

    struct _Message
    {
        int what = 0;
        void* obj = nullptr;
    };

    struct ProgressMessage
    {
        int percent = 0;
        AssetsManager* manager = nullptr;
    };

    struct ErrorMessage
    {
        int code = 0;
        AssetsManager* manager = nullptr;
    };

    // The main thread's side of the worker's messages, drained one per frame.
    class Helper : public CCObject
    {
    public:
        enum Kind
        {
            kUpdateSucceed = 0,
            kRecordDownloadedVersion = 1,
            kProgress = 2,
            kError = 3,
            // A downloaded package was found bad and deleted: the next update downloads again.
            kForgetDownload = 4,
        };

        explicit Helper(CCScheduler* scheduler);
        ~Helper() override;

        void update(float dt) override;
        void sendMessage(_Message* message);

    private:
        void handleUpdateSucceed(AssetsManager* manager);

        std::list<_Message*> m_messageQueue;
        std::mutex m_messageQueueMutex;
    };

private:
    friend class Helper;
    class DownloadSink;

    // What a worker works on: copied on the main thread before the worker starts and left
    // alone by it until the worker is gone, so the setters never race with the worker.
    struct Job
    {
        std::string storagePath;
        std::string packageUrl;
        std::string version;
        std::string downloadedVersion;
        unsigned int connectionTimeout = 0;
        unsigned int transferTimeout = 0;
        unsigned long long maxPackageSize = 0;
        // The raw public key when the package comes over plain HTTP; empty over HTTPS.
        std::vector<unsigned char> publicKey;
    };

    void runWorker();
    bool downloadPackage(const std::string& packagePath);
    // Reads the package into *package and checks its signature; false, with a log line, when it
    // cannot be read or does not match.
    bool verifyPackage(const std::string& packagePath, std::vector<char>* package);
    // Unpacks the package already read, or, when there is none, the one at the folder's path.
    void installPackage(platform::InstallFolder& folder, const std::vector<char>* package);
    void recoverStorage();
    bool choosePackageCheck(std::vector<unsigned char>* publicKey) const;
    void putStoragePathFirst(const std::string& storagePath);
    void sendEvent(const char* event);
    // The worker writes a step's log line before it queues the step's message: whoever hears
    // the event, a frame later on the main thread, finds the line already in the log.
    void sendErrorMessage(ErrorCode code);
    void sendProgressMessage(int percent);
    void joinFinishedWorker();

    std::string m_storagePath;
    std::string m_version;
    std::string m_packageUrl;
    std::string m_versionFileUrl;
    std::string m_downloadedVersion;
    Helper* m_pHelper;
    // Retained: a manager collected after the director ended must not bring up another.
    CCScheduler* m_pScheduler;
    // True while a worker exists; the worker clears it as its last step.
    std::atomic<bool> m_workerRunning;
    std::atomic<bool> m_abort;
    std::thread m_worker;
    Job m_job;
    unsigned int m_connectionTimeout;
    unsigned int m_transferTimeout;
    unsigned long long m_maxPackageSize;
    int m_nScriptHandler;
};

} // namespace extension
} // namespace fennec

#endif
