// The win32 build's sandbox shows nothing: it has no SDL. It knows the options, so that the
// command line is the same, and refuses them.
#include "tools/sandbox/ViewOptions.h"

namespace sandbox {

struct ViewOptions::Parts {
    bool window = false;
    std::string picture;
};

ViewOptions::ViewOptions(CLI::App& app) : parts_(std::make_unique<Parts>()) {
    app.add_flag("-w,--window", parts_->window, "play on in a window (native build only)");
    for (const char* option : {"--shot", "--frames", "--every", "--pick", "--record", "--view"}) {
        app.add_option(option, parts_->picture, "pictures and recording (native build only)");
    }
}

ViewOptions::~ViewOptions() = default;

bool ViewOptions::needsNoScript() const { return parts_->window || !parts_->picture.empty(); }

std::optional<int> ViewOptions::Prepare(SandboxOptions&, std::ostream& err) {
    if (!parts_->window && parts_->picture.empty()) return std::nullopt;
    err << "sandbox: this build has no window and takes no pictures; play scripts only\n";
    return 2;
}

bool ViewOptions::Failed(std::ostream&) const { return false; }

void ViewOptions::DescribeFiles(const std::function<std::string(const std::filesystem::path&)>&,
                                std::ostream&) const {}

}  // namespace sandbox
