-- The database "Migration" of the imaging server, as the SQL Server stand-in
-- keeps it in SQLite. Declarations, collation and the *_length checks follow
-- the rules written at the top of qora.sql.
PRAGMA encoding = 'UTF-16le';

CREATE TABLE history (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  patient_dir nvarchar(1024) COLLATE NOCASE NOT NULL
    CONSTRAINT patient_dir_length CHECK (length(CAST(patient_dir AS BLOB)) <= 2 * 1024),
  patient_info [nvarchar(max)] COLLATE NOCASE NULL,
  qora_repo_uid nvarchar(64) COLLATE NOCASE NOT NULL
    CONSTRAINT qora_repo_uid_length CHECK (length(CAST(qora_repo_uid AS BLOB)) <= 2 * 64),
  status int NOT NULL,
  field1 nvarchar(256) COLLATE NOCASE NULL
    CONSTRAINT field1_length CHECK (length(CAST(field1 AS BLOB)) <= 2 * 256)
);
CREATE INDEX history_qora_repo_uid ON history (qora_repo_uid);
