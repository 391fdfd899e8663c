#pragma once

class ErpApiClient;

// The requests of one client (a page's lane, or the shared client's own) whose answers have not yet reached their
// callers: what the page of a lane still has coming. Read on the window's thread, where the clients live.
int erpPendingAnswers(const ErpApiClient &client);
