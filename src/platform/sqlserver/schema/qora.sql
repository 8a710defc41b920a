-- The imaging server's main database "QORA", as the SQL Server stand-in keeps
-- it in SQLite.
--
-- Columns are declared with SQL Server's types: the driver describes result
-- columns from these declarations (nvarchar(n) with its size, nvarchar(max)
-- with size 0, int, datetime); nvarchar(max) is bracketed for SQLite's
-- parser. `id` is the identity column of each table.
-- Text compares ignoring case, as under SQL Server's default collation
-- (NOCASE folds ASCII letters only). The file is UTF-16, like nvarchar, so the
-- byte length of a text is twice its count of UTF-16 units: the *_length
-- checks refuse a value longer than its nvarchar(n), as the server does.
PRAGMA encoding = 'UTF-16le';

CREATE TABLE image_repo (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  uid nvarchar(64) COLLATE NOCASE NOT NULL
    CONSTRAINT uid_length CHECK (length(CAST(uid AS BLOB)) <= 2 * 64),
  path nvarchar(1024) COLLATE NOCASE NOT NULL
    CONSTRAINT path_length CHECK (length(CAST(path AS BLOB)) <= 2 * 1024),
  active int NOT NULL DEFAULT 0,
  create_time datetime NOT NULL,
  update_time datetime NOT NULL
);
CREATE INDEX image_repo_uid ON image_repo (uid);

CREATE TABLE patient (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  dicom_patient_id nvarchar(64) COLLATE NOCASE NOT NULL
    CONSTRAINT dicom_patient_id_length CHECK (length(CAST(dicom_patient_id AS BLOB)) <= 2 * 64),
  image_repo_id int NULL REFERENCES image_repo (id),
  dpms nvarchar(64) COLLATE NOCASE NOT NULL
    CONSTRAINT dpms_length CHECK (length(CAST(dpms AS BLOB)) <= 2 * 64),
  ssn nvarchar(64) COLLATE NOCASE NOT NULL
    CONSTRAINT ssn_length CHECK (length(CAST(ssn AS BLOB)) <= 2 * 64),
  last_name nvarchar(128) COLLATE NOCASE NOT NULL
    CONSTRAINT last_name_length CHECK (length(CAST(last_name AS BLOB)) <= 2 * 128),
  first_name nvarchar(128) COLLATE NOCASE NOT NULL
    CONSTRAINT first_name_length CHECK (length(CAST(first_name AS BLOB)) <= 2 * 128),
  middle_name nvarchar(128) COLLATE NOCASE NOT NULL
    CONSTRAINT middle_name_length CHECK (length(CAST(middle_name AS BLOB)) <= 2 * 128),
  prefix_name nvarchar(128) COLLATE NOCASE NOT NULL
    CONSTRAINT prefix_name_length CHECK (length(CAST(prefix_name AS BLOB)) <= 2 * 128),
  suffix_name nvarchar(128) COLLATE NOCASE NOT NULL
    CONSTRAINT suffix_name_length CHECK (length(CAST(suffix_name AS BLOB)) <= 2 * 128),
  first_name_ideogram nvarchar(128) COLLATE NOCASE NOT NULL
    CONSTRAINT first_name_ideogram_length CHECK (length(CAST(first_name_ideogram AS BLOB)) <= 2 * 128),
  last_name_ideogram nvarchar(128) COLLATE NOCASE NOT NULL
    CONSTRAINT last_name_ideogram_length CHECK (length(CAST(last_name_ideogram AS BLOB)) <= 2 * 128),
  sex nvarchar(16) COLLATE NOCASE NOT NULL
    CONSTRAINT sex_length CHECK (length(CAST(sex AS BLOB)) <= 2 * 16),
  birth_date datetime NULL,
  pregnancy_status int NOT NULL DEFAULT 4,
  address nvarchar(512) COLLATE NOCASE NOT NULL
    CONSTRAINT address_length CHECK (length(CAST(address AS BLOB)) <= 2 * 512),
  town nvarchar(128) COLLATE NOCASE NOT NULL
    CONSTRAINT town_length CHECK (length(CAST(town AS BLOB)) <= 2 * 128),
  postal_code nvarchar(32) COLLATE NOCASE NOT NULL
    CONSTRAINT postal_code_length CHECK (length(CAST(postal_code AS BLOB)) <= 2 * 32),
  cell_phone nvarchar(64) COLLATE NOCASE NOT NULL
    CONSTRAINT cell_phone_length CHECK (length(CAST(cell_phone AS BLOB)) <= 2 * 64),
  home_phone nvarchar(64) COLLATE NOCASE NOT NULL
    CONSTRAINT home_phone_length CHECK (length(CAST(home_phone AS BLOB)) <= 2 * 64),
  work_phone nvarchar(64) COLLATE NOCASE NOT NULL
    CONSTRAINT work_phone_length CHECK (length(CAST(work_phone AS BLOB)) <= 2 * 64),
  comments [nvarchar(max)] COLLATE NOCASE NOT NULL,
  email nvarchar(256) COLLATE NOCASE NOT NULL
    CONSTRAINT email_length CHECK (length(CAST(email AS BLOB)) <= 2 * 256),
  photo nvarchar(1024) COLLATE NOCASE NOT NULL
    CONSTRAINT photo_length CHECK (length(CAST(photo AS BLOB)) <= 2 * 1024),
  deleted int NOT NULL DEFAULT 0,
  create_time datetime NOT NULL,
  update_time datetime NOT NULL,
  delete_time datetime NULL
);
CREATE INDEX patient_dicom_patient_id ON patient (dicom_patient_id);

CREATE TABLE patient_dir (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  path nvarchar(1024) COLLATE NOCASE NOT NULL
    CONSTRAINT path_length CHECK (length(CAST(path AS BLOB)) <= 2 * 1024),
  active int NOT NULL DEFAULT 1,
  patient_id int NOT NULL REFERENCES patient (id)
);
CREATE INDEX patient_dir_path ON patient_dir (path);
CREATE INDEX patient_dir_patient_id ON patient_dir (patient_id);
