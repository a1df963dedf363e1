#pragma once
// Drives GTK's file chooser as a user does, from a thread other than the one
// whose loop runs it (the chooser is modal inside a call or a click). What the
// chooser shows is read on the GTK main context; keys go through xdotool. Each
// step waits, bounded, for what the next one needs: keys only once the X
// server's input focus is on the chooser, Return only once the entry holds the
// whole text and the chooser has enabled its Open or Save button (GTK checks a
// typed name after the keys have arrived, and ignores a Return until then).
//
// A name or path is pasted, not typed key by key: while keys arrive, the
// entry's completion lists each folder named so far (the whole of /tmp on the
// way to a folder there), shows its list and inserts and selects what it
// guesses, and on a loaded machine the entry stopped taking a typed path part
// way through. A paste changes the entry once, with the whole text.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace vxgui {

class ChooserDriver {
public:
    // What the chooser showed at the last look, on the GTK main context.
    struct Look {
        unsigned long window = 0;  // its X window, 0 while none is shown
        std::string text;          // the text of the entry holding the keyboard
        bool inNameEntry = false;  // the keyboard is on the chooser's name or location entry
        bool completing = false;   // the entry's completion list is shown
        bool acceptEnabled = false;
        std::vector<std::string> labels;  // the texts of its shown labels (buttons, places)
    };

    // The chooser titled `title`; any file chooser when empty. The waits end
    // early once `stop` is set.
    explicit ChooserDriver(std::string title, const std::atomic<bool>* stop = nullptr);

    // Until the chooser shows and the X server's input focus is on it
    // (activated again while it is not). False at the bound.
    bool takeKeyboard(std::chrono::milliseconds limit);
    // Sends `keys` (the arguments of one xdotool command); false when xdotool failed.
    bool send(const std::string& keys);
    // Until the name or location entry holds exactly `text`: the text is put
    // on the clipboard and pasted over the entry's content (ctrl+l first when
    // the keyboard is elsewhere, as in Open mode), and pasted again whenever
    // the entry has settled on anything else. False at the bound.
    bool enter(const std::string& text, std::chrono::milliseconds limit);
    // Until the entry holding the keyboard shows `text` and Open or Save is
    // enabled; then Return. False at the bound, without the Return.
    bool confirm(const std::string& text, std::chrono::milliseconds limit);
    // Answers an open chooser with Cancel, so that the loop running it ends.
    void cancel() const;

    // The last look, for a failure message.
    Look last() const;

private:
    // Asks the GTK main context; an empty look when it does not answer in time.
    Look look() const;
    // Makes `text` the clipboard's content, owned on the GTK main context.
    bool offer(const std::string& text) const;
    bool stopped() const { return m_stop && m_stop->load(); }

    std::string m_title;
    const std::atomic<bool>* m_stop;
    mutable std::mutex m_lastLock;
    mutable Look m_last;  // guarded by m_lastLock
};

}  // namespace vxgui
