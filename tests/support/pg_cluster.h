// A throwaway PostgreSQL 15 server for the tests: a cluster made by initdb in a scratch folder
// under the temporary directory, listening on 127.0.0.1 at a free port (its unix socket inside
// the scratch folder), with one user and a random password checked by scram-sha-256, and one
// database. The destructor stops the server (fast mode) and removes the folder.
//
// When the test program runs as root (initdb refuses root) the server's tools run as the system
// user "postgres" and the scratch folder is handed to that user.
//
// Every wait is bounded: the tools get a time-out and are killed when they exceed it. A guard
// process stops the server when the test program ends without its destructor (a crash, an
// abort, a time-out's kill).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vqx_test {

class pg_cluster {
  public:
    // Makes and starts the cluster; ok() tells whether it is running, error() why not.
    // extra_settings are postgresql.conf lines ("name = value") added to the test defaults.
    explicit pg_cluster(const std::vector<std::string> &extra_settings = {});
    ~pg_cluster();
    pg_cluster(const pg_cluster &) = delete;
    pg_cluster &operator=(const pg_cluster &) = delete;

    // True when the PostgreSQL 15 programs are installed (and, as root, the user "postgres"
    // exists). Tests skip when it is false.
    static bool available();

    bool ok() const { return running_; }
    const std::string &error() const { return error_; }

    // Stops the server (pg_ctl stop -m fast) / starts it again at the same port. True on success.
    bool stop();
    bool start();

    const char *host() const { return "127.0.0.1"; }
    uint16_t port() const { return port_; }
    const std::string &user() const { return user_; }
    const std::string &password() const { return password_; }
    const std::string &database() const { return database_; }
    // The scratch folder (data folder "data", socket folder "sock", server log "server.log").
    const std::string &dir() const { return dir_; }
    // libpq connection text for the user on the database over TCP.
    std::string conninfo() const;

    // Runs the SQL text with psql (-X -At, stop on the first error) as the user on the database.
    // True when psql ended with 0; *out (when given) holds its output, errors included.
    bool exec(const std::string &sql, std::string *out = nullptr) const;
    // The output lines of a query (psql -At: columns separated by '|'); a failed query fails
    // the test and answers no rows.
    std::vector<std::string> rows(const std::string &sql) const;
    // The first line of rows(sql), empty when none.
    std::string value(const std::string &sql) const;

  private:
    bool init(const std::vector<std::string> &extra_settings);
    bool write_settings();
    bool start_at_port();
    // Runs a server tool (as "postgres" when root) with the time-out in seconds; its exit
    // code, -1 when it could not run or timed out. Its output goes to *out when given.
    int run_tool(const std::vector<std::string> &argv, int timeout_s, std::string *out) const;
    void kill_postmaster();
    // Starts the guard: a child that waits for the end of a pipe whose other end only this
    // process holds, then runs pg_ctl stop on the data folder.
    void start_guard();
    void end_guard();
    bool exec_on(const std::string &db, const std::string &sql, std::string *out) const;

    std::string dir_;
    std::string user_ = "vqx";
    std::string password_;
    std::string database_ = "vqx";
    std::vector<std::string> settings_;
    uint16_t port_ = 0;
    bool as_postgres_ = false;
    int guard_fd_ = -1;
    int guard_pid_ = -1;
    bool running_ = false;
    std::string error_;
};

} // namespace vqx_test
