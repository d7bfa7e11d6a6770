"""The binding engine's record classes: type objects, construction, borrows, lifecycle.

The classes under test come from the test-only module qb_binding_fixture,
built from small records that cover every field kind.
"""
import gc
import os
import sys
import sysconfig
import textwrap
import threading
import weakref

import pytest

import qb_binding_fixture as fx
from conftest import run_python

SAMPLE_PARAMS = [
    "name", "note", "size", "count", "version", "enabled", "flag", "offset", "limit",
    "payload", "color", "shade", "gap", "inner", "tags", "items", "labels", "named",
    "created_at", "literal", "inner_choice", "text_choice", "json_choice", "secret",
]


def test_type_objects_follow_the_field_table():
    S = fx.Sample
    assert (S.__module__, S.__name__, S.__qualname__) == ("builtins", "Sample", "Sample")
    assert repr(S) == "<class 'builtins.Sample'>"
    assert S.__doc__ == ""
    assert S.__text_signature__ == "(" + ", ".join(p + "=None" for p in SAMPLE_PARAMS) + ")"
    assert [n for n, v in vars(S).items() if type(v).__name__ == "getset_descriptor"] == SAMPLE_PARAMS
    # A field's Python name may differ from its schema name.
    assert fx.Inner.__text_signature__ == "(label=None, count=None)"
    assert fx.Inner.label.__doc__ == "The label of an inner record."
    assert fx.Inner.count.__doc__ is None
    assert fx.Empty.__text_signature__ == "()"
    # A class of another style carries that style's names.
    assert fx.Styled.__module__ == "qb_binding_fixture"
    assert fx.Sample is type(fx.Sample())


@pytest.mark.parametrize("cls", [fx.Sample, fx.Empty, fx.Color, fx.JsonValue, fx.Timestamp])
def test_classes_are_final_without_dict_or_weakrefs(cls):
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})
    if cls is fx.Color:
        with pytest.raises(TypeError):
            fx.Color()
        return
    obj = cls("1") if cls is fx.JsonValue else cls()
    with pytest.raises(AttributeError):
        obj.not_a_field = 1
    with pytest.raises(TypeError):
        weakref.ref(obj)


def test_value_classes_are_unhashable_and_identity_classes_hashable():
    for obj in [fx.Sample(), fx.Empty(), fx.Color.RED]:
        with pytest.raises(TypeError):
            hash(obj)
    t, j = fx.Timestamp(), fx.JsonValue("1")
    assert {t: 1, j: 2}[t] == 1
    assert fx.Timestamp(1, 2) != fx.Timestamp(1, 2)
    assert fx.JsonValue("1") != fx.JsonValue("1")
    assert repr(t).startswith("<builtins.Timestamp object at 0x")


def oracle(qualname, params, required=0):
    """A pure-Python function with the same parameters, named as our constructor."""
    args = ", ".join(p if i < required else p + "=None" for i, p in enumerate(params))
    namespace = {}
    exec(f"def f({args}): pass", namespace)
    f = namespace["f"]
    f.__code__ = f.__code__.replace(co_qualname=qualname)
    f.__qualname__ = qualname
    return f


def error_of(call):
    try:
        call()
    except (TypeError, OverflowError, ValueError, RuntimeError, AttributeError) as e:
        return type(e), str(e), getattr(e, "__notes__", [])
    return None


BINDING_CALLS = [
    ((1,) * 25, {}),
    ((), {"foo": 1}),
    (("a",), {"name": "b"}),
    ((1, 2), {"note": 3, "name": 4}),
    ((), {"nmae": 1}),
]


@pytest.mark.parametrize("args, kwargs", BINDING_CALLS)
def test_binding_errors_match_cpython(args, kwargs):
    ours = error_of(lambda: fx.Sample(*args, **kwargs))
    theirs = error_of(lambda: oracle("Sample.__new__", SAMPLE_PARAMS)(*args, **kwargs))
    assert ours == theirs and ours is not None


@pytest.mark.parametrize("cls, params, required, calls", [
    (fx.Empty, [], 0, [((1,), {}), ((1, 2), {}), ((), {"x": 1})]),
    (fx.JsonValue, ["json"], 1, [((), {}), (("1", "2"), {}), (("1",), {"json": "1"}),
                                 ((), {"value": "1"})]),
    (fx.Timestamp, ["seconds", "nanos"], 0, [((1, 2, 3), {}), ((1,), {"seconds": 2})]),
])
def test_binding_errors_of_other_signatures_match_cpython(cls, params, required, calls):
    f = oracle(cls.__name__ + ".__new__", params, required)
    for args, kwargs in calls:
        theirs = error_of(lambda: f(*args, **kwargs))
        # The one deliberate difference: "arguments" also for a count of one.
        theirs = (theirs[0], theirs[1].replace(" 1 positional argument but", " 1 positional "
                                               "arguments but"), theirs[2])
        assert error_of(lambda: cls(*args, **kwargs)) == theirs


def test_binding_texts_carry_no_suggestions():
    # CPython may append "Did you mean ...?" to an unexpected keyword; the texts here do not.
    assert error_of(lambda: fx.JsonValue(jsn="1"))[1] == (
        "JsonValue.__new__() got an unexpected keyword argument 'jsn'")


def test_binding_reports_too_many_positionals_before_keywords():
    # CPython itself would report the keyword first; our order is positional first.
    assert error_of(lambda: fx.Empty(1, x=2))[1] == (
        "Empty.__new__() takes 0 positional arguments but 1 was given")


def test_vectorcall_shape_binds_like_the_tuple_shape():
    assert fx.bind_probe(1) == (1, ..., ...)
    assert fx.bind_probe(1, third=3) == (1, ..., 3)
    assert fx.bind_probe(second=2, first=1) == (1, 2, ...)
    f = oracle("bind_probe", ["first", "second", "third"], 1)
    for args, kwargs in [((), {}), ((1, 2, 3, 4), {}), ((1,), {"first": 2}), ((1,), {"fourth": 1}),
                         ((), {"second": 1, "third": 2})]:
        assert error_of(lambda: fx.bind_probe(*args, **kwargs)) == error_of(lambda: f(*args, **kwargs))


def test_keywords_bind_by_text_when_they_are_not_our_interned_names():
    # Keywords built at run time are new str objects, not the interned names
    # that a call site's constants are: they bind all the same, every one.
    for name in SAMPLE_PARAMS:
        built = "".join(list(name))
        assert built == name and built is not sys.intern(name)
        kwargs = {built: None, "".join(["na", "me"]): "n"} if name != "name" else {built: "n"}
        assert fx.Sample(**kwargs).name == "n"
    assert error_of(lambda: fx.Sample(**{"".join(["na", "mex"]): 1}))[1] == (
        "Sample.__new__() got an unexpected keyword argument 'namex'")


def test_none_is_an_omitted_argument_and_conversions_stop_at_the_first_failure():
    assert fx.Sample() == fx.Sample(*([None] * 24))
    assert fx.Sample(name=None).name == ""
    # name=1 and note=2 are both wrong: the first parameter in order is reported.
    assert error_of(lambda: fx.Sample(note=2, name=1)) == (
        TypeError, "'int' object is not an instance of 'str'", ["while processing 'name'"])


def test_a_construction_that_fails_late_keeps_nothing():
    # Fields before the failing one are already converted into the new
    # object: the object and what it took go with the error.
    # The constructions run in a thread of their own, counted once it has
    # ended: a free-threaded interpreter keeps part of a type's count per
    # thread and merges it only when the thread exits.
    # Instances left in cycles by earlier tests go first, so that a collection
    # meanwhile cannot move the type's count.
    inner, labels = fx.Inner("a", 1), {"k": "v" * 100}
    gc.collect()
    before = [sys.getrefcount(o) for o in (fx.Sample, inner, labels)]
    errors = []

    def construct():
        for _ in range(1000):
            errors.append(error_of(lambda: fx.Sample(name="n", inner=inner, labels=labels,
                                                     secret=1)))

    worker = threading.Thread(target=construct)
    worker.start()
    worker.join()
    assert errors == [(TypeError, "'int' object is not an instance of 'str'",
                       ["while processing 'secret'"])] * 1000
    assert [sys.getrefcount(o) for o in (fx.Sample, inner, labels)] == before
    with pytest.raises(TypeError):
        type("Mine", (fx.Sample,), {})


def test_getters_return_copies_and_setters_store_copies():
    inner = fx.Inner("a", 1)
    s = fx.Sample(inner=inner, items=[inner], tags=["t"], labels={"k": "v"})
    inner.label = "changed"
    assert s.inner.label == "a" and s.items[0].label == "a"
    s.inner.label = "lost"
    s.items.append(fx.Inner())
    s.tags.append("x")
    s.labels["new"] = "y"
    assert (s.inner.label, len(s.items), s.tags, s.labels) == ("a", 1, ["t"], {"k": "v"})
    assert s.inner is not s.inner and s.inner == s.inner
    t = s.created_at = fx.Timestamp(5, 6)
    t.seconds = 99
    assert (s.created_at.seconds, s.created_at.nanos) == (5, 6)


def test_deleting_a_property_is_refused_and_changes_nothing():
    s = fx.Sample(name="kept", note="n")
    for name in ["name", "note", "inner_choice"]:
        with pytest.raises(AttributeError, match="^property has no deleter$"):
            delattr(s, name)
    assert (s.name, s.note) == ("kept", "n")
    t = fx.Timestamp(3)
    with pytest.raises(AttributeError, match="^property has no deleter$"):
        del t.seconds


def test_equality_by_value_and_ordering_refused():
    a, b = fx.Sample(name="x"), fx.Sample(name="x")
    assert a == b and not (a != b) and a == a and not (a != a)
    assert a != fx.Sample(name="y")
    assert (a == 5, a != 5, a == None, a == fx.Inner()) == (False, True, False, False)  # noqa: E711
    for op in ["<", "<=", ">", ">="]:
        with pytest.raises(TypeError):
            eval(f"a {op} b")
    # An optional field present-and-empty differs from absent.
    assert fx.Sample(note="") != fx.Sample()


def test_ne_takes_the_truth_of_a_foreign_eq():
    class Weird:
        def __init__(self, result):
            self.result = result

        def __eq__(self, other):
            return self.result

    class Bad:
        def __bool__(self):
            raise ZeroDivisionError("bool")

    assert (fx.Sample() != Weird([])) is True
    assert (fx.Sample() != Weird([1])) is False
    with pytest.raises(ZeroDivisionError):
        fx.Sample() != Weird(Bad())


def test_an_operator_code_outside_the_six_is_an_internal_error():
    with pytest.raises(BaseException) as caught:
        fx.richcompare(fx.Sample(), fx.Sample(), 6)
    assert not isinstance(caught.value, Exception)
    assert str(caught.value) == "invalid compareop"
    assert fx.richcompare(fx.Color.RED, fx.Color.RED, 6) is NotImplemented


def test_borrow_conflicts_fail_at_once():
    s, other = fx.Sample(name="a"), fx.Sample(name="a")
    fx.hold_exclusive(s)
    try:
        for read in [lambda: s.name, lambda: repr(s), lambda: s == other, lambda: other == s]:
            assert error_of(read) == (RuntimeError, "Already mutably borrowed", [])
        assert error_of(lambda: setattr(s, "name", "b")) == (RuntimeError, "Already borrowed", [])
    finally:
        fx.release_exclusive(s)
    fx.hold_shared(s)
    try:
        assert s.name == "a" and s == other
        # The value converts first, then the borrow is refused.
        assert error_of(lambda: setattr(s, "size", 2**40))[0] is OverflowError
        assert error_of(lambda: setattr(s, "name", "b")) == (RuntimeError, "Already borrowed", [])
        assert s.name == "a"
    finally:
        fx.release_shared(s)
    s.name = "b"
    assert s.name == "b" and fx.borrow_count(s) == 0


def test_a_borrowed_argument_fails_with_its_note():
    inner, s = fx.Inner("x"), fx.Sample()
    fx.hold_exclusive(inner)
    try:
        mutably = (RuntimeError, "Already mutably borrowed")
        assert error_of(lambda: fx.Sample(inner=inner)) == (*mutably, ["while processing 'inner'"])
        assert error_of(lambda: fx.Sample(items=[inner])) == (*mutably, ["while processing 'items'"])
        assert error_of(lambda: setattr(s, "inner", inner)) == (*mutably, ["while processing 'value'"])
        assert s.inner is None
    finally:
        fx.release_exclusive(inner)
    assert fx.Sample(inner=inner).inner.label == "x" and fx.borrow_count(inner) == 0


def test_unconstructed_objects_raise_and_deallocate_cleanly():
    code = textwrap.dedent("""
        import qb_binding_fixture as fx
        fx.Sample.__new__ = lambda cls, *a, **k: object.__new__(cls)
        o = fx.Sample()
        errors = []
        for access in [lambda: o.name, lambda: repr(o), lambda: o == o,
                       lambda: setattr(o, "name", "x"), lambda: fx.Inner() == o,
                       lambda: fx.Styled() == o]:  # noqa: E501
            try:
                access()
                errors.append("no error")
            except TypeError as e:
                errors.append(str(e))
        del o
        print(errors)
    """)
    done = run_python(code)
    assert done.returncode == 0, done.stderr
    text = "'Sample' object was not initialized by Sample.__new__()"
    # Styled declines; the reflected comparison reaches the unconstructed object.
    assert done.stdout.strip() == repr([text] * 6)


def test_a_getter_of_a_nested_record_makes_objects_of_the_nested_class():
    s = fx.Sample(named={"a": fx.Inner("x", 2)}, inner_choice=fx.Inner("c"))
    assert type(s.named["a"]) is fx.Inner and s.named["a"].count == 2
    assert type(s.inner_choice) is fx.Inner and s.inner_choice.label == "c"


def rss_kib():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * 4


def churn(n):
    inner = fx.Inner("label", 5)
    for i in range(n):
        s = fx.Sample(name="n", note="x" * 40, tags=["a", "b"], inner=inner, labels={"k": "v"},
                      items=[inner], created_at=fx.Timestamp(i), literal=fx.JsonValue("[1, {}]"),
                      payload=b"abc" * 10, color=fx.Color.RED)
        s.name = s.note
        s.items = s.items + [inner]
        s.inner_choice = inner
        _ = (s == s, s != inner, s.labels, s.literal, s.color, repr(s))


def test_create_get_set_compare_loop_does_not_grow():
    churn(20_000)
    gc.collect()
    refs = [sys.getrefcount(c) for c in (fx.Sample, fx.Inner, fx.Timestamp, fx.Color.RED)]
    before = rss_kib()
    churn(100_000)
    gc.collect()
    assert [sys.getrefcount(c) for c in (fx.Sample, fx.Inner, fx.Timestamp, fx.Color.RED)] == refs
    # ASan keeps freed memory in quarantine: only the reference counts tell there.
    if "libasan" not in os.environ.get("LD_PRELOAD", ""):
        assert rss_kib() - before < 2048


needs_free_threading = pytest.mark.skipif(
    not sysconfig.get_config_var("Py_GIL_DISABLED"), reason="needs a free-threaded interpreter")


@needs_free_threading
def test_concurrent_readers_and_writers_never_corrupt_an_object():
    code = textwrap.dedent("""
        import threading
        import qb_binding_fixture as fx
        s = fx.Sample(name="a", tags=["x"] * 10)
        errors = set()
        start = threading.Barrier(16)
        def work(i):
            start.wait()
            for n in range(2000):
                try:
                    if i % 2:
                        s.tags = [str(n)] * 10
                    else:
                        tags = s.tags
                        assert len(set(tags)) == 1 and len(tags) == 10
                        assert s == s
                except RuntimeError as e:
                    errors.add(str(e))
        threads = [threading.Thread(target=work, args=(i,)) for i in range(16)]
        for t in threads: t.start()
        for t in threads: t.join()
        assert errors <= {"Already borrowed", "Already mutably borrowed"}, errors
        assert fx.borrow_count(s) == 0
        print("ok")
    """)
    build = __import__("conftest").BUILD_DIR
    done = run_python(code, env={"PYTHONPATH": str(build / "python-ft")})
    assert done.returncode == 0, done.stderr
    assert done.stdout == "ok\n"


@needs_free_threading
def test_concurrent_first_use_of_a_dict_argument_being_changed():
    code = textwrap.dedent("""
        import threading
        import qb_binding_fixture as fx
        d = {str(i): str(i) for i in range(100)}
        stop = False
        def mutate():
            n = 0
            while not stop:
                d[str(n % 200)] = "v"
                d.pop(str((n + 50) % 200), None)
                n += 1
        t = threading.Thread(target=mutate)
        t.start()
        try:
            for _ in range(5000):
                fx.Sample(labels=d)
        finally:
            stop = True
            t.join()
        print("ok")
    """)
    build = __import__("conftest").BUILD_DIR
    done = run_python(code, env={"PYTHONPATH": str(build / "python-ft")})
    assert done.returncode == 0, done.stderr


def test_a_failed_type_creation_is_reported_and_retried():
    code = textwrap.dedent("""
        import sys
        import qb_binding_fixture as fx
        def outcome(*args):
            try:
                t = fx.flaky_type(*args)
                return t.__name__, t.MARKER
            except BaseException as e:
                cause = e.__cause__
                return type(e).__name__, str(e), cause and (type(cause).__name__, str(cause))
        unraisable = []
        sys.unraisablehook = lambda u: unraisable.append(str(u.exc_value))
        print(outcome(1, 0, False))
        print(outcome(1, 0, True), unraisable)
        print(outcome(0, 1, False))
        first = fx.flaky_type(0, 0, False)
        print(outcome(1, 1, False), fx.flaky_type(0, 0, True) is first)
    """)
    done = run_python(code)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == [
        "('RuntimeError', 'An error occurred while initializing class Flaky', "
        "('MemoryError', 'no room for Flaky'))",
        "('PanicException', 'failed to create type object for `Flaky`', None) "
        "['An error occurred while initializing class Flaky']",
        "('RuntimeError', 'An error occurred while initializing `Flaky.MARKER`', "
        "('ValueError', 'no marker yet'))",
        "('Flaky', 42) True",
    ]


def test_rebound_init_runs_when_the_class_is_called():
    code = textwrap.dedent("""
        import qb_binding_fixture as fx
        seen = []
        fx.Inner.__init__ = lambda self, *args, **kwargs: seen.append((args, kwargs))
        obj = fx.Inner("x", count=2)
        print(obj.label, obj.count, seen)
    """)
    done = run_python(code)
    assert done.returncode == 0, done.stderr
    assert done.stdout == "x 2 [(('x',), {'count': 2})]\n"
