import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))


@pytest.fixture(scope="session")
def pictures(tmp_path_factory):
    """Every picture the viewer and browser tests look at, with LibreOffice's
    pages of them (one LibreOffice run for the whole session)."""
    import pictures as shared
    return shared.collect(str(tmp_path_factory.mktemp("pictures")))
