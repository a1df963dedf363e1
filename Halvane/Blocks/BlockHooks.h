#pragma once
// What the block layer asks of the libraries built on top of it: the quote
// connection's file download and the UI toolkit's error box. The application
// installs each part once it exists; without one, a block file is read from
// its last downloaded copy and an error text goes to the diagnostic log.

#include <functional>
#include <memory>
#include <string>

struct BlockHooks {
    // Ends a file request; ok is the request's result.
    using FileDone = std::function<void(bool ok)>;
    // QuoteServer::requestFile: server path (a path with '*' or '?' is a
    // wildcard request), local folder that keeps the downloaded copy, and the
    // completion, called on the thread that ends the request. True once queued.
    using RequestFileFn =
        std::function<bool(const std::string& serverPath, const std::string& localFolder, FileDone done)>;
    // showError: a modal error box with this text.
    using ShowErrorFn = std::function<void(const std::wstring& text)>;

    RequestFileFn requestFile;
    ShowErrorFn showError;

    // The parts now installed; callers keep the snapshot for one use.
    static std::shared_ptr<const BlockHooks> get();
    // Changes some parts and keeps the others.
    static void update(const std::function<void(BlockHooks&)>& edit);

    // Shows the error box, or writes the text to the diagnostic log without one.
    static void showErrorBox(const std::wstring& text);
};
