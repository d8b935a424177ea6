// The site's side of sending a screen whose file was upgraded on reading: command 69 through
// the site's wait dialog, a failure shown with the site's error box.
#pragma once

#include "screens/screen_model.h"

class CSite;
class QWidget;

// The upload function of CCollectiveScreen::LoadConfig for site, its wait dialog over parent; empty without a site.
screen_upload_fn ScreenSiteUploader(CSite *site, QWidget *parent);
