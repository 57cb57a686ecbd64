// SPDX-License-Identifier: GPL-3.0-or-later
// The schema, in one transaction. Every statement can run again: tables and roles are
// made only when missing, functions, triggers and policies are replaced.
#include "storage/server/server_schema.h"

#include "storage/server/server_connection.h"

using namespace Qt::StringLiterals;

namespace server {

namespace {

// Evidence arrives only through these triggers: the workstation and the time are the
// server's, whatever the row said; a journal line sent again with the same content is
// kept once, with another content it is refused (TC001), and a line whose predecessor
// has not arrived is refused (TC002), so each journal on the server is a prefix of the
// workstation's, in order; a results file whose SHA-256 is not its own is refused (TC003). The
// functions run as their owner (SECURITY DEFINER) to look at rows the workstation itself may not
// read.
constexpr const char *kSchema = R"sql(
BEGIN;
SET LOCAL client_min_messages = warning;
SELECT pg_advisory_xact_lock(72620026);
DO $$
BEGIN
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'tecleaduras_puesto') THEN
        CREATE ROLE tecleaduras_puesto NOLOGIN;
    END IF;
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'tecleaduras_tribunal') THEN
        CREATE ROLE tecleaduras_tribunal NOLOGIN;
    END IF;
END $$;

CREATE SCHEMA IF NOT EXISTS tecleaduras;
REVOKE ALL ON SCHEMA tecleaduras FROM PUBLIC;
GRANT USAGE ON SCHEMA tecleaduras TO tecleaduras_puesto, tecleaduras_tribunal;

CREATE TABLE IF NOT EXISTS tecleaduras.schema_version (
    version integer PRIMARY KEY,
    applied_at timestamptz NOT NULL DEFAULT clock_timestamp()
);

CREATE TABLE IF NOT EXISTS tecleaduras.journals (
    workstation name NOT NULL,
    journal text NOT NULL,
    file_name text NOT NULL,
    received_at timestamptz NOT NULL,
    PRIMARY KEY (workstation, journal)
);

CREATE TABLE IF NOT EXISTS tecleaduras.journal_lines (
    workstation name NOT NULL,
    journal text NOT NULL,
    line_number bigint NOT NULL CHECK (line_number > 0),
    content bytea NOT NULL,
    received_at timestamptz NOT NULL,
    PRIMARY KEY (workstation, journal, line_number)
);

CREATE TABLE IF NOT EXISTS tecleaduras.results_files (
    workstation name NOT NULL,
    journal text NOT NULL,
    path text NOT NULL,
    sha256 text NOT NULL,
    content bytea NOT NULL,
    received_at timestamptz NOT NULL,
    PRIMARY KEY (workstation, journal, sha256)
);

CREATE TABLE IF NOT EXISTS tecleaduras.decisions (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    dni text NOT NULL,
    decision text NOT NULL,
    decided_by name NOT NULL,
    decided_at timestamptz NOT NULL
);

-- Not evidence: what the room looks like now, one row per workstation, kept by the
-- journal lines' trigger for the tribunal's live view.
CREATE TABLE IF NOT EXISTS tecleaduras.room_state (
    workstation name PRIMARY KEY,
    journal text NOT NULL,
    dni text NOT NULL DEFAULT '',
    phase text NOT NULL,
    keys bigint NOT NULL DEFAULT 0,
    printed boolean NOT NULL DEFAULT false,
    last_line_at timestamptz NOT NULL
);

CREATE OR REPLACE FUNCTION tecleaduras.accept_journal() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, tecleaduras AS $$
BEGIN
    NEW.workstation := session_user;
    NEW.received_at := clock_timestamp();
    IF EXISTS (SELECT FROM tecleaduras.journals
               WHERE workstation = NEW.workstation AND journal = NEW.journal) THEN
        RETURN NULL;
    END IF;
    RETURN NEW;
END $$;

CREATE OR REPLACE FUNCTION tecleaduras.accept_journal_line() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, tecleaduras AS $$
DECLARE
    kept bytea;
BEGIN
    NEW.workstation := session_user;
    NEW.received_at := clock_timestamp();
    SELECT content INTO kept FROM tecleaduras.journal_lines
        WHERE workstation = NEW.workstation AND journal = NEW.journal
          AND line_number = NEW.line_number;
    IF FOUND THEN
        IF kept = NEW.content THEN
            RETURN NULL;
        END IF;
        RAISE EXCEPTION 'la línea % de este diario ya está en el servidor con otro contenido',
            NEW.line_number USING ERRCODE = 'TC001';
    END IF;
    IF NEW.line_number > 1 AND NOT EXISTS (
        SELECT FROM tecleaduras.journal_lines
        WHERE workstation = NEW.workstation AND journal = NEW.journal
          AND line_number = NEW.line_number - 1) THEN
        RAISE EXCEPTION 'falta en el servidor la línea % de este diario', NEW.line_number - 1
            USING ERRCODE = 'TC002';
    END IF;
    PERFORM tecleaduras.follow_room(NEW.workstation, NEW.journal, NEW.content);
    PERFORM pg_notify('tecleaduras_sala', NEW.workstation);
    RETURN NEW;
END $$;

CREATE OR REPLACE FUNCTION tecleaduras.follow_room(who name, journal_id text, line bytea)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, tecleaduras AS $$
DECLARE
    kind text := encode(substring(line FROM 1
                                  FOR greatest(position('\x09'::bytea IN line) - 1, 0)),
                        'escape');
    shown text := encode(line, 'escape');
BEGIN
    IF kind = 'diario' THEN
        INSERT INTO tecleaduras.room_state AS r (workstation, journal, phase, last_line_at)
            VALUES (who, journal_id, 'esperando', clock_timestamp())
            ON CONFLICT (workstation) DO UPDATE SET journal = journal_id, dni = '',
                phase = 'esperando', keys = 0, printed = false, last_line_at = clock_timestamp();
        RETURN;
    END IF;
    UPDATE tecleaduras.room_state SET
        last_line_at = clock_timestamp(),
        dni = CASE WHEN kind = 'armado'
                   THEN coalesce((regexp_match(shown, E'\tdni=([^\t]*)'))[1], '') ELSE dni END,
        phase = CASE kind WHEN 'armado' THEN 'armado' WHEN 'inicio' THEN 'escribiendo'
                          WHEN 'fin' THEN 'terminada' WHEN 'recuperacion' THEN 'terminada'
                          ELSE phase END,
        keys = keys + CASE WHEN kind = 'tecla' THEN 1 ELSE 0 END,
        printed = printed OR (kind = 'impresion' AND shown LIKE E'%\tok=1\t%')
    WHERE workstation = who AND journal = journal_id;
END $$;

CREATE OR REPLACE FUNCTION tecleaduras.accept_results_file() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, tecleaduras AS $$
BEGIN
    NEW.workstation := session_user;
    NEW.received_at := clock_timestamp();
    IF NEW.sha256 IS DISTINCT FROM encode(sha256(NEW.content), 'hex') THEN
        RAISE EXCEPTION 'el SHA-256 no es el del fichero de resultados' USING ERRCODE = 'TC003';
    END IF;
    IF EXISTS (SELECT FROM tecleaduras.results_files
               WHERE workstation = NEW.workstation AND journal = NEW.journal
                 AND sha256 = NEW.sha256) THEN
        RETURN NULL;
    END IF;
    PERFORM pg_notify('tecleaduras_sala', NEW.workstation);
    RETURN NEW;
END $$;

CREATE OR REPLACE FUNCTION tecleaduras.accept_decision() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    NEW.decided_by := session_user;
    NEW.decided_at := clock_timestamp();
    RETURN NEW;
END $$;

CREATE OR REPLACE FUNCTION tecleaduras.refuse_change() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION 'lo que guarda el servidor no se cambia ni se borra'
        USING ERRCODE = 'insufficient_privilege';
END $$;

CREATE OR REPLACE TRIGGER accept BEFORE INSERT ON tecleaduras.journals
    FOR EACH ROW EXECUTE FUNCTION tecleaduras.accept_journal();
CREATE OR REPLACE TRIGGER accept BEFORE INSERT ON tecleaduras.journal_lines
    FOR EACH ROW EXECUTE FUNCTION tecleaduras.accept_journal_line();
CREATE OR REPLACE TRIGGER accept BEFORE INSERT ON tecleaduras.results_files
    FOR EACH ROW EXECUTE FUNCTION tecleaduras.accept_results_file();
CREATE OR REPLACE TRIGGER accept BEFORE INSERT ON tecleaduras.decisions
    FOR EACH ROW EXECUTE FUNCTION tecleaduras.accept_decision();

DO $$
DECLARE
    t text;
BEGIN
    FOREACH t IN ARRAY ARRAY['schema_version', 'journals', 'journal_lines', 'results_files',
                             'decisions'] LOOP
        EXECUTE format('CREATE OR REPLACE TRIGGER append_only BEFORE UPDATE OR DELETE '
                       'ON tecleaduras.%I FOR EACH ROW '
                       'EXECUTE FUNCTION tecleaduras.refuse_change()', t);
        EXECUTE format('CREATE OR REPLACE TRIGGER append_only_truncate BEFORE TRUNCATE '
                       'ON tecleaduras.%I FOR EACH STATEMENT '
                       'EXECUTE FUNCTION tecleaduras.refuse_change()', t);
        EXECUTE format('REVOKE ALL ON tecleaduras.%I FROM PUBLIC', t);
        EXECUTE format('ALTER TABLE tecleaduras.%I ENABLE ROW LEVEL SECURITY', t);
        EXECUTE format('DROP POLICY IF EXISTS tribunal_reads ON tecleaduras.%I', t);
        EXECUTE format('CREATE POLICY tribunal_reads ON tecleaduras.%I FOR SELECT '
                       'TO tecleaduras_tribunal USING (true)', t);
        EXECUTE format('GRANT SELECT ON tecleaduras.%I TO tecleaduras_tribunal', t);
    END LOOP;
    FOREACH t IN ARRAY ARRAY['journals', 'journal_lines', 'results_files'] LOOP
        EXECUTE format('DROP POLICY IF EXISTS workstation_adds ON tecleaduras.%I', t);
        EXECUTE format('CREATE POLICY workstation_adds ON tecleaduras.%I FOR INSERT '
                       'TO tecleaduras_puesto WITH CHECK (workstation = session_user)', t);
        EXECUTE format('GRANT INSERT ON tecleaduras.%I TO tecleaduras_puesto', t);
    END LOOP;
END $$;

ALTER TABLE tecleaduras.room_state ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON tecleaduras.room_state FROM PUBLIC;
DROP POLICY IF EXISTS tribunal_reads ON tecleaduras.room_state;
CREATE POLICY tribunal_reads ON tecleaduras.room_state FOR SELECT
    TO tecleaduras_tribunal USING (true);
GRANT SELECT ON tecleaduras.room_state TO tecleaduras_tribunal;

-- What a workstation may read: how many lines of each of its own journals arrived,
-- so that a program started again sends only what the server lacks.
CREATE OR REPLACE VIEW tecleaduras.own_journals WITH (security_barrier) AS
    SELECT journal, max(line_number) AS lines FROM tecleaduras.journal_lines
    WHERE workstation = session_user GROUP BY journal;
REVOKE ALL ON tecleaduras.own_journals FROM PUBLIC;
GRANT SELECT ON tecleaduras.own_journals TO tecleaduras_puesto;

DROP POLICY IF EXISTS tribunal_decides ON tecleaduras.decisions;
CREATE POLICY tribunal_decides ON tecleaduras.decisions FOR INSERT
    TO tecleaduras_tribunal WITH CHECK (decided_by = session_user);
GRANT INSERT ON tecleaduras.decisions TO tecleaduras_tribunal;
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA tecleaduras FROM PUBLIC;

INSERT INTO tecleaduras.schema_version (version) VALUES (1) ON CONFLICT DO NOTHING;
COMMIT;
)sql";

} // namespace

// Reads the newest version recorded in schema_version. coalesce turns an empty table into 0, and a
// failed query (for example on a server where the tecleaduras schema or table does not exist yet,
// or a role that may not read it) or an empty result also gives 0, so prepare treats all of these
// like a server with no schema.
int installedVersion(Connection &connection)
{
    // The schema script inserts its version with ON CONFLICT DO NOTHING, so repeated runs leave
    // one row per version and max picks the newest one installed.
    const Result r =
        connection.exec("SELECT coalesce(max(version), 0) FROM tecleaduras.schema_version");
    // The single column comes back as text; QByteArray::toInt gives 0 for text that does not
    // parse, which also lands on the "no schema" answer.
    return r.ok() && !r.rows.empty() ? r.rows.front().front().toInt() : 0;
}

// Reads the installed version first, then runs the whole script. Worked cases: a fresh server
// reads 0 and the script makes everything and records version 1; a server already at 1 reads 1 and
// the script runs again, keeping existing tables and rows while replacing functions, triggers and
// policies; a server at 2 is refused before any statement is sent.
Outcome prepare(Connection &connection)
{
    const int installed = installedVersion(connection);
    // Only a newer schema is refused. An equal or older one, including 0, is handed to the script,
    // whose every statement can run again without harm.
    if (installed > kSchemaVersion) {
        // The message names both versions, e.g. 2 on the server against 1 here, so the tribunal
        // knows which side is behind.
        return Outcome::failure(
            u"El servidor tiene el esquema de la versión %1, más nueva que la de este programa "
            "(%2): no se toca."_s.arg(installed)
                .arg(kSchemaVersion));
    }
    // The script is one BEGIN…COMMIT block. The advisory transaction lock makes a second preparer
    // started at the same time wait until this one commits or rolls back, so two runs do not both
    // pass the IF NOT EXISTS checks for the roles. Roles, schema, tables, the triggers that stamp
    // workstation and arrival time, the append-only triggers, row security policies, grants and
    // the version row are committed together or not at all.
    const Result made = connection.script(kSchema);
    // Once a statement inside the block fails, PostgreSQL aborts the transaction and nothing made
    // so far is committed. The ROLLBACK that follows ends that aborted block, so the connection
    // can run other statements again; its own result is discarded because the failure worth
    // reporting is the script's.
    if (!made.ok()) {
        (void)connection.script("ROLLBACK");
        // The server's own error text is appended, so a missing privilege to create roles or
        // schemas shows up as itself.
        return Outcome::failure(u"No se pudo preparar el servidor. %1"_s.arg(made.outcome.error()));
    }
    // A default Outcome is success: the schema now matches this program's version.
    return {};
}

} // namespace server
