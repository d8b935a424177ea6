// CSiteScreens: the site's part for its screens — the views the site opens after a connect (the
// default view profile, the controllers' site views, the default views of a small site) and
// the writes of the server's variables its screens make. Owned by the site
// (CSite::Screens()).
#pragma once

#include <cstdint>

class CSite;

class CSiteScreens {
  public:
    explicit CSiteScreens(CSite &site) : site_(site) {}
    CSiteScreens(const CSiteScreens &) = delete;
    CSiteScreens &operator=(const CSiteScreens &) = delete;

    // After a connect: the default view profile when the client configuration names one, else
    // the controllers' site views of the pseudo device, else the default views of a site with
    // fewer than three devices.
    void OpenStartViews();
    // Writes a variable of the server (command 21: its name, the 5-byte stored value and the
    // flag) and asks the poll thread to read the variables at once: 0 or the client code of
    // the failure or of the server's refusal.
    int SetVariable(const char *name, const uint8_t value[5], bool flag);

  private:
    CSite &site_;
};
