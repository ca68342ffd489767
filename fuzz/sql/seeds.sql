select * from t
select distinct a, b from t order by a, b desc
select a, count(*) from t group by a having count(*) > 1 order by 2 desc
select a from t1 left outer join t2 on t1.id = t2.id and t2.x > 0
select a from t1 full outer join t2 on t1.id = t2.id
select a from t1 cross join t2
select a from t1, t2, t3 where t1.a = t2.a and t2.b = t3.b
select a from t where a in (1, 2, 3)
select a from t where exists (select 1 from u where u.a = t.a)
select a from t where a between 1 and 10
select a from t where a is not null and (b = 1 or c = 2)
select a from t where a = (select max(a) from t)
select case when a > 1 then 'big' when a = 1 then 'one' else 'small' end from t
select cast(a as varchar(10)), cast(b as decimal(10, 2)), cast(c as date) from t
select upper(a), lower(b), trim(c), substring(d from 1 for 3), position('x' in e) from t
select -a, a + b * c - d / e % f, a || b from t
select a from t union all select b from u order by 1
select a from t intersect select b from u
select a from t limit 10 offset 20
select sum(a) over (order by b rows between unbounded preceding and current row) from t
select ? + ?, :1 from t
values (1, 'a'), (2, 'b')
update t set a = 1
update t set a = (select max(b) from u) where c in (1, 2)
delete from t where a = 1 or b in (select c from u)
SELECT a.id, b.name, COUNT(*) AS n FROM orders a JOIN customers b ON a.cid = b.id WHERE a.total >= 100.5 AND b.city <> 'Berlin' GROUP BY a.id, b.name HAVING COUNT(*) > 1 ORDER BY n DESC LIMIT 10
select a from t where a in (1, 2, 3) and b not in (select b from u where u.c = t.c)
select case when a > 1 then 'big' when a = 1 then 'one' else 'small' end, cast(b as decimal(10, 2)) from t
select a, sum(b) over (partition by c order by d rows between 1 preceding and current row) from t
select a from t1 union all select b from t2 except select c from t3 order by 1
select x from t where (a + b) * 2 = 3 or coalesce(c, 0) between 1 and 10
select * from (select a, max(b) m from t group by a) s left outer join u on u.a = s.a
select trim(both 'x' from name), substring(code from 2 for 3), upper(name) || '!' from people
select a from t where exists (select 1 from u where u.a = t.a) and name like 'A%'
insert into t (x, y, z) values (1, 'it''s', x'0AFF'), (2, 'b', 0x1F)
insert into archive select * from t where d < date '2024-01-01'
update items set price = price * 1.1, changed = now() where code like 'A%'
delete from t where id in (select id from u where gone = true)
merge into t using u on t.id = u.id when matched then update set a = u.a when not matched then insert (id, a) values (u.id, u.a)
create table t (id long primary key, name varchar(40) not null, price decimal(10, 2) default 0, created timestamp, unique (name))
create index i on t (a, b)
create or replace view v (a, b) as select a, b from t where c > 0
create trigger tr before insert on t for each row set new.a = 1
create sequence s increment by 5 start with 10 no cycle
create procedure p(in a long, out b double) begin declare x long; set x = a * 2; set b = x; end
create function f(a long) returns long begin return a + 1; end
alter table t add c int, drop column b
drop table if exists tmp_table_7
begin declare i int default 0; while i < 10 do set i = i + 1; end while end
begin if x > 3 then set y = 4; else set y = 5; end if end
grant read on database db to 'u1'
create event e on schedule every 1 day do compact
backup database db to 'file' with diagnose
show tables
begin transaction
commit
SHOW TRIGGERS OF t
create event e on schedule every 1 day DO INSERT INTO lg VALUES (1)
create event e on schedule every 1 day do   begin compact; end
report p.r from 'a' using 'b' WITH a = 'x', b = y
select count(*) from t
alter view v as select 1
alter event e on completion not preserve disabled
alter table t add a int, drop column b
alter event e on schedule every 2 hour rename to e2 comment 'x' enabled do compact
backup database
backup sqlite database db
clone database structure to 'f'
restore database db from 'f' as db2
begin end
create or replace aggregate ag (step = 's')
create or replace procedure p() begin select 1; end
create event e on schedule at current_timestamp(3) do compact
create event e on schedule at current_timestamp do compact
create or replace trigger if not exists tr instead of update on t for each statement begin end
create view v as select 1 with check option
create global temporary table t (a int) on commit preserve rows
create temporary system table t (a int)
begin select 1; exception WHEN 1001, 1002 OR my_error THEN SET a = 0; end
INSERT INTO t VALUES (1) RETURNING a INTO x, y
MERGE INTO t USING s ON t.id = s.id WHEN MATCHED THEN UPDATE SET a = 1 WHEN NOT MATCHED THEN INSERT (a) DEFAULT VALUES
INSERT INTO t VALUES (1) RETURNING a, b
INSERT INTO t OVERRIDING USER VALUE SELECT 1
drop schema s cascade
drop procedure p
drop event e
drop aggregate ag
SELECT * FROM a, b
SELECT * FROM a JOIN b ON lnk TO ParentDirection
SELECT * FROM t
SELECT * FROM (SELECT 1) s
select myagg(x) from t
select * from a join b on l = 1
begin raise; end
select * from a join b on l
create binary link l on tables (a, b) as one to many on delete set null
keyvalue kv get like ('a%') limit 10
keyvalue kv of table t insert ('k' : 1) for record 5
copy links from a to b and c
keyvalue kv upsert (? : ?) for (1, 2)
DESCENDANTS OF 5 USING parent_link
descendants of 1 using lnk union descendants of 2 using lnk
ASCENDANTS OF rec TO LEVEL n USING lnk WITH ROOTS WITH COLUMN LEVEL lv
BROTHERS OF 3 TO LAST LEVEL USING lnk
__mail __from 'a' __to 'b' __subject 's' __body 'b' __attach 'a.pdf' as 'R.pdf' __smtp 's' __port 25 __timeout 5 __user 'u' __password 'p' __ssl use_ssl
reindex field t.a, u.b
diagnose link l verbose low path
__send_udp_message __host 'h' __port 1 __body 'x'
SET TRANSACTION ISOLATION LEVEL READ COMMITTED
SELECT * FROM t FOR REPORT p.r AS PDF PAGES 1 TO 3 ENCODE BASE64
SET TRANSACTION READ WRITE, ISOLATION LEVEL SERIALIZABLE
SELECT * FROM t FOR REPORT p.r PAGES a TO b
create user u1 identified by 'pw' with admin option, u2
grant READ, INSERT ON DATABASE db1 TO 'ann'
show grants for current_user
begin select 1; exception when 1001 then set a = 0; when others then set a = 1; end
GET PROPERTY p OF SERVER
GET PROPERTY p OF PROCEDURE pr
GET PROPERTY p OF LINK l
GET PROPERTY p OF CONNECTION
merge t using s on a.id = s.id when matched then update set x = 1 when not matched then insert (x) values (1)
truncate table t
x = 1, y.z = 2
select 1 for json
select a from t union all select b from u except select c from v
(select a from t order by a limit 1) union (select b from u)
myproc(1, 2)
select a from t order by 2, name
LINK RECORDS (1, 2, LAST) OF a WITH RECORD (x) OF b
create function f(a long) returns long language sql immutable begin return a; end
SELECT a = 1 FROM t
SELECT a FROM t WINDOW w AS (PARTITION BY a), w2 AS (ORDER BY b)
SELECT k, SUM(x) OVER w2 FROM t WINDOW w AS (PARTITION BY p), w2 AS (w ORDER BY k)
SELECT 1
select null as n, null 'x'
SHOW TABLES FROM db
SHOW STATUS FOR DATABASE db
SHOW GRANTS OF 'ann'
SHOW STATUS OF COLUMN t.c
rollback work
use database db
commit work
create trigger tr INSTEAD OF LINK, UNLINK ON l set x = 1
create trigger tr BEFORE DELETE ON t REFERENCING OLD AS o FOR EACH STATEMENT set x = 1
create trigger tr AFTER LOGON OR STARTUP ON DATABASE set x = 1
create trigger tr AFTER INSERT OR UPDATE OF a, b ON t FOR EACH ROW WHEN (NEW.a > 0) set x = 1
set password of user u identified by 'old' to 'new'
drop user a, b
grant all on project p.* to 'u1'
set password of user u to 'new'
