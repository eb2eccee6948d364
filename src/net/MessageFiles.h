#pragma once
// Small files carried inside messages: a 4-byte size and the file's bytes.
// Main thread only.
#include <string>

// Largest file appended to an outgoing message.
constexpr long kMaxWriteFileBytes = 49151;
// Largest size field accepted from a received message.
constexpr long kMaxReadFileBytes = 131071;

// Where received files go (created with its parents); "" = the working directory.
void SetFileSavePath(const std::string& directory);
const std::string& GetFileSavePath();
// The extension of received files ("tmp" at first).
void SetFileSaveFormate(const std::string& extension);
const std::string& GetFileSaveFormate();
// Keeps up to 31 characters. Every received file replaces it with its own name.
void SetNextFileName(const std::string& name);
const char* GetNextFileName();
// The directory files to send are read from; unset, the application's cache directory.
void SetFileSendDirectory(const std::string& directory);
std::string GetFileSendDirectory();

// Appends the file name (in the send directory) to the message being written.
// True with the field written (an empty file gives a size of 0); false with
// nothing written when it cannot be read, is over kMaxWriteFileBytes or does not fit.
bool WriteFileField(const char* name);
// Stores the file at the read position as "file_<clock ms>[_n].<format>" in
// the save directory and returns that name (without the directory) in name.
// False, with no file created and the read position unchanged, when the size
// field or the bytes lie outside the body, the size is over kMaxReadFileBytes
// or the file cannot be written completely.
bool ReadFileField(std::string* name);
