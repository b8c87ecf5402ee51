# Third-party libraries the engine links, all from Debian packages (tools/install-deps.sh).
# Each subsystem adds the libraries it needs here; the engine target links them publicly.
