#pragma once

#include "tools/ftpclient.h"

#include <QString>

namespace vork {

class Operator;
struct TOptions;

// What the operator chose after a history export was written.
enum class UploadChoice { Keep, Upload, UploadThenDelete, Cancelled };

namespace historyupload {

inline constexpr char exportCompleteText[] = "History export complete";
inline constexpr char uploadedText[] = "File uploaded to BRIVELLA successfully";
inline constexpr char connectionFailedText[] =
    "FTP connection failed.\n\rIf you do not have Ethernet access from this computer\n\r"
    "you will need to email the file to BRIVELLA from another computer";
inline constexpr char localCopyDeletedText[] = "Local copy of history file deleted";
inline constexpr char deleteFailedText[] = "Failed to delete ";
inline constexpr char noServerReason[] = "no FTP server is set in the options";

// However slowly a server takes the file, the wait for it ends (a stalled transfer ends
// much sooner, by the account's low-speed limit).
inline constexpr int boundMs = 15 * 60 * 1000;

// The history account as the options keep it.
FtpAccount account(const TOptions &options);

// Sends path to the client's account under its own file name, moving progress when given.
// Success: the message "File uploaded to BRIVELLA successfully". Either way one log line says
// how it went, with the reason of a failure. Without a server nothing is tried and the
// reason is noServerReason.
FtpResult upload(const QString &path, FtpClient &client, Operator &op, TransferProgress *progress = nullptr);

} // namespace historyupload

struct ExportOutcome
{
    bool uploaded = false;
    bool deleted = false;
    FtpResult upload; // of an upload that was tried
};

// The end of a history export once its file is written: the operator's choice carried out,
// with the messages to match. Keep: "History export complete". Upload: the upload; a failure
// is an error tone and the connection-failed message, the local file always stays. Upload
// then delete: after a completed upload the local file is deleted. Cancelled: nothing.
ExportOutcome finishExport(UploadChoice choice, const QString &path, FtpClient &client, Operator &op,
                           TransferProgress *progress = nullptr);
// The same with a client of its own for account.
ExportOutcome finishExport(UploadChoice choice, const QString &path, const FtpAccount &account, Operator &op,
                           TransferProgress *progress = nullptr);

} // namespace vork
